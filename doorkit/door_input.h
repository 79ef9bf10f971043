// Keys from the caller as the screens take them: the line editor and the
// lightbar.
#pragma once

#include <cstdint>
#include <string>

extern const std::string DOOR_INPUT_CHARS_ALL;
extern const std::string DOOR_INPUT_CHARS_ALPHA;
extern const std::string DOOR_INPUT_CHARS_NUMERIC;
extern const std::string DOOR_INPUT_CHARS_FILENAME;

std::string DoorInput(const std::string& ADefaultText, const std::string& AAllowedCharacters,
                      char APasswordCharacter, uint8_t AVisibleLength, uint8_t AMaxLength,
                      uint8_t AAttr);
// The lightbar over DoorLiteBarOptions from DoorLiteBarIndex; false for Q.
bool DoorLiteBar(int32_t APageSize);

// Bytes to the caller as they are, and the screen operations that are
// nothing but ANSI sequences (clearing, the cursor, colours): none of them
// carries a pipe or backtick code, so they need no DoorWrite and sit below
// everything that reads keys. Also the local console's own output.
#pragma once

#include <cstdint>
#include <string>

// Sends bytes to the caller as they are (no pipe or backtick codes): the
// last step of DoorWrite, where the output character set is applied.
void DoorSend(const std::string& bytes);
// Writes to the local console (standard output), bypassing DoorWrite.
void LocalConsoleWrite(const std::string& bytes);

void DoorClrScr();
void DoorGotoX(uint8_t x);
void DoorGotoY(uint8_t y);
void DoorGotoXY(uint8_t x, uint8_t y);
void DoorCursorUp(uint8_t n);
void DoorCursorDown(uint8_t n);
void DoorCursorLeft(uint8_t n);
void DoorCursorRight(uint8_t n);
void DoorCursorSave();
void DoorCursorRestore();
void DoorTextAttr(uint8_t a);
void DoorTextColour(uint8_t c);
void DoorTextBackground(uint8_t c);
void DoorTextColourAndBlink(uint8_t c, bool blink);

// Forgets what the caller's terminal was told about blinking (DoorReset).
void DoorSendReset();

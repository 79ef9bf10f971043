// Everything sent to the caller as text: DoorWrite with its pipe and
// backtick codes (a backtick code may pause or wait for a key), and the
// lines, files and tunes built on it.
#pragma once

#include <string>

void DoorWrite(const std::string& text);
void DoorWriteLn();
void DoorWriteLn(const std::string& text);
void DoorWriteCentered(const std::string& text);
void DoorDisplayFile(const std::string& name);
void DoorDisplaySixel(const std::string& name);
// Writes one tune of the ANSI-music play language with DoorWrite, framed
// as ESC "[M" ... SO (AnsiMusicMini).
void EmitAnsiMusicSequence(const std::string& seq);

#pragma once

#include <string>
#include <vector>

namespace velmira {

// Opens the null device onto any of the descriptors 0, 1 and 2 that the program was started
// without (`prog >&-`), so that no file the program opens later takes their place: a
// recording opened as descriptor 1 would receive everything printed. Call it first in main.
// Returns false when one of them stays closed (no null device to open). On Windows the C
// runtime keeps the three for the standard handles even when there are none, so nothing is
// needed there.
bool OpenStandardDescriptors();

// The program's arguments, argv[0] included, as UTF-8 text like every path in the core.
// POSIX passes them on as they are. On Windows argv is in the ANSI code page, which loses
// any character outside it ("Größe.kss" under a Cyrillic code page, any CJK name), so there
// they are read again from the UTF-16 command line.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Pointers into args, ending with a null pointer, for code written against argv.
std::vector<char*> ArgumentPointers(std::vector<std::string>& args);

// Makes standard output carry bytes as they are: on Windows it is opened in text mode,
// which writes every LF as CR LF, so CSV lines ending in CR LF would gain a second CR.
void SetBinaryStandardOutput();

}  // namespace velmira

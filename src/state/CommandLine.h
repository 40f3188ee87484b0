#pragma once

#include <string>
#include <vector>

namespace velmira {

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

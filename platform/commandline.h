// The program's command line: one file to open and switches of the form /NAME=VALUE.
//
// Every absolute path on Linux begins with "/", so the arguments are taken one by one: an
// argument /NAME=VALUE (exactly one "=", blanks around both parts ignored) whose NAME is one of
// the known switches WRITEPROTECTION, INORLINSPIRE and ASDIALOG (any case) is that switch; the
// first other argument is the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vc {

// Called once by main(); argv[0], the program, is left out.
void SetCommandLineArguments(int argc, const char* const* argv);
// The arguments without the program (tests set their own lists).
void SetCommandLineArguments(std::vector<std::string> arguments);
const std::vector<std::string>& CommandLineArguments();

// An empty name gives the file (without enclosing double quotes; empty when none) and true. Any
// other name gives the value of that switch as written (trimmed) and true, or false and an empty
// value when it is not given.
bool GetCommandLineParameter(std::string_view name, std::string& value);

}  // namespace vc

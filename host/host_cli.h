// The pthost command line, callable in-process so tests can drive it.
#ifndef PT_HOST_CLI_H
#define PT_HOST_CLI_H

#include <ostream>

// What pthost prints, to `err`, for a command line it does not understand.
extern const char kHostUsage[];

// Runs one command (argv[0] is the program name).  Results go to `out`,
// messages to `err` (one line for each picture it could not make).  Returns
// an exit status as kHostUsage lists them: 0 on success (a method's nil
// from the plug-in included), 1 when a file or plug-in could not be used, 2
// for a command line that is not understood, 4 when pthost had no memory
// for a picture; never by throwing.
int HostCommandMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

#endif

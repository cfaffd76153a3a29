#pragma once

namespace varkona {

// A process-wide record of the serial ports that can key a transmitter, so
// their RTS and DTR lines can be dropped when the program dies abnormally.
// SerialPort registers itself; nothing else needs to call these.

// Remembers an open port descriptor (up to 16 at once). The first call
// installs handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTERM,
// SIGHUP, SIGINT and SIGQUIT wherever those signals still have their default
// action: the handler lowers the lines of every registered port and then lets
// the signal take its default course.
void RegisterKeyingPort(int fd);
void UnregisterKeyingPort(int fd);

// Lowers RTS and DTR on every registered port. Async-signal-safe.
void DropAllKeyingLines();

}  // namespace varkona

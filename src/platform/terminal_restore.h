// Restoring the terminal on every way out of the program.
//
// The saved terminal mode lives in the one place a signal handler can reach;
// it is written once when raw mode begins and read when the program ends,
// however it ends: normal return, exit(), SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// or a crash signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). After
// restoring, a signal is raised again with its default action, so the exit
// status still tells what happened. On SIGTERM the screen is also cleared
// and the cursor sent home, so that the shell's prompt does not land inside
// the old screen (not on SIGHUP: that terminal is gone).
//
// A stop (SIGTSTP) restores the mode and stops the program; when it is
// continued (SIGCONT) the terminal owner is told through
// `take_continue_notice` to put its mode back and repaint the screen.
#pragma once

#include <termios.h>

namespace pivex::platform {

/// Remembers `saved` as the mode to restore on `fd` and installs the
/// handlers (once per process).
void arm_terminal_restore(int fd, int out_fd, const termios& saved);

/// Restores the remembered mode and shows the cursor; does nothing when
/// nothing is armed. Safe in a signal handler.
void restore_terminal_now();

/// True once since the last call when the terminal changed its size.
bool take_resize_notice();

/// True once since the last call when the program was continued after a stop.
bool take_continue_notice();

}  // namespace pivex::platform

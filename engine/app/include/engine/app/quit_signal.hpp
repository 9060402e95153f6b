#pragma once
// SIGINT and SIGTERM as a request to quit. The handlers only raise a flag;
// the frame loop turns it into an orderly exit (the window closes, then the
// app), and waits that could hold a frame look at it too. A request that
// comes before the first frame, or while no window exists, is kept until the
// frame loop can act on it.
//
// Before the frame loop runs, a program may ask for the process to end at
// once instead: nothing needs an orderly end then but what the program's own
// async-signal-safe action undoes (a file to remove, say), and the steps of
// its start-up (reading archives, a message box) can take long.

namespace engine {

// Installs the handlers once per process; a handler that someone else put in
// place first is left alone.
void install_quit_signal_handlers();

// Whether a quit was asked for by a signal (or by raise_quit_signal).
bool quit_signal_pending();

// What the handlers do, for callers that learn of a quit another way.
void raise_quit_signal();

// With an action set, a quit signal runs it in the handler and ends the
// process with status 0 at once (the flag is raised all the same). The action
// must be async-signal-safe. None: back to the flag alone.
using QuitAtOnce = void (*)() noexcept;
void set_quit_at_once(QuitAtOnce action);

}  // namespace engine

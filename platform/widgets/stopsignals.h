#pragma once
// A polite stop: SIGTERM and SIGINT (a desktop logging out, Ctrl+C in the terminal that
// started the program) close the main window as its user would, so that everything a
// close does (the settings written, the backup at exit) still happens.

class QWidget;

// From now on SIGTERM and SIGINT close the open dialogs, innermost first, as their
// title bars' close buttons would, and then the given window. A dialog that refuses to
// close (it asks the user something first) ends the stop there; the next signal tries
// again. The signals' handler only writes to a pipe: the closing runs in the event loop.
void CloseOnStopSignals(QWidget *mainWindow);

// The start of a run of the register: its lock first, then the session.
#pragma once

// The run of the register once its lock is had (a refusal told on standard error, exit code 1, when it is
// not); with `unlock`, a lock file that no program of this computer holds is taken over first, whoever
// wrote it.
int run_locked_session(bool unlock);

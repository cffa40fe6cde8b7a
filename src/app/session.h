// One run of the register: the store loaded, the main menu until the user leaves it, the snapshot written.
#pragma once

void run_session();

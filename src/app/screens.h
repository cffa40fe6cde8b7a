// The two fixed text screens of the main menu.
#pragma once

void help();  // what the program is and how it is used
void Exit();  // the farewell before the program ends

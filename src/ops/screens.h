// The screens of the register, each run from the main menu and returning when the user leaves it.
#pragma once

#include "store/student.h"

void Display();  // lists every record of the store file
void Add();      // adds records at the end of the table
void xiugai();   // changes fields of records found by number or name
void shanchu();  // deletes records found by number or name
void Found();    // lists the records whose field equals a key
void paixu();    // sorts the table by student number

// The record as the screens show it: each control character of its texts as '?', so that no stored byte
// moves the cursor, clears or recolours the screen.
Student as_shown(const Student& r);

// The printf field width that pads the GBK text to `columns` columns: its bytes where each character takes
// a column a byte (everything CP936 holds), more where a character's bytes outnumber its columns.
int field_width(const char* text, int columns);

// One record as one row of the listing.
void print_list_row(const Student& r);

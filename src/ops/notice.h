// What every screen shares: the pause that keeps a screen readable, and saving with the user told of a
// failure.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "console/terminal.h"
#include "store/record.h"
#include "store/store_file.h"

// "按任意键继续！" and the wait for a key.
void press_any_key();

// One line of notice for the user, kept on screen until a key is pressed.
void tell(const char* line);
// The same, printf-style, of at most 511 bytes.
[[gnu::format(QINGTONG_PRINTF, 1, 2)]] void tellf(const char* format, ...);

// Shows `prompt` and reads a value into a field of `room` bytes; when it is cut to the room or has bytes
// that are no character, one line right after it says what was kept. False at the end of input.
bool ask_field(const char* prompt, char* dst, size_t room);

// Shows `prompt` and reads `field` of r: a number, or a text as ask_field reads it.
bool ask_record_field(const char* prompt, const Field& field, Student& r);

// A field and how one screen asks for it.
struct FieldPrompt {
  const Field* field;
  const char* prompt;
};

// The field of a screen's menu choice, from 1 in the order of `menu`; nullptr for a choice it lacks.
inline const FieldPrompt* chosen_field(std::span<const FieldPrompt> menu, int choice) {
  return choice >= 1 && size_t(choice) <= menu.size() ? &menu[size_t(choice) - 1] : nullptr;
}

// A file's name as a notice shows it: in the program's GBK as the system spells it, each control character
// a '?' that the terminal never acts on.
std::string shown_name(const std::string& name);

// Why a save or a load failed, from its error, in the words of the notices.
const char* why_failed(int error);

// The reason after the file's name, for a load whose status is not whole.
const char* why_not_whole(const Load& load);

// What a save of the store file came to, one outcome at a time.
enum class SaveNews {
  backup_failed,    // the old file could not be kept as a backup (`error` says why): nothing was written
  changed_outside,  // another program had changed the file: it was kept as `backup` first
  other_numbers,    // the file wrote numbers otherwise than the program: it was kept as `backup` first
  folder_moved,     // the store file's folder was found moved, to `moved_to`
  kept,             // a backup named in advance was made first: `backup` names the one made
  kept_late,        // another program changed the file while the save wrote: kept as `late_backup`
  kept_unread,      // the file could not be read to compare: kept as it stood, as `late_backup`
  failed,           // the file could not be written (`error` says why): the old one stays
  not_durable,      // the file was written, but its folder could not be synced (`folder_error`)
};

// Walks over the outcomes of `saved` in the order the user reads them, handing each to `tell`, which
// words it for whoever saved; true when the store file holds what was saved.
bool tell_save(const Saved& saved, void (*tell)(SaveNews news, const Saved& saved));

// Saves slots 0 to count-1 to the store file; a failure is told, and the table is kept as it is. True
// when the file was written.
bool save_table(int count);

// Which files hold the table at the end of a run.
struct EndOfRun {
  bool store_saved = false, snapshot_written = false;
};

// At the end of a run: saves the table again if its last save failed, then writes the exit snapshot; a
// failure is told.
EndOfRun write_snapshot();

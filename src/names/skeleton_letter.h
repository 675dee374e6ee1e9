// The skeleton letter (key S of the N&A screen): KrevSkel.txt in the data folder, the skeleton
// of a fax or letter from one N&A, the sender (named by member code; the last one is kept in the
// folder setting m_sender), to the N&A shown: the date and time, both name blocks, the greeting,
// a closing line and a copy of each N&A's screen for the writer's reference. Every line of the
// file is exactly 100 characters. The file is registered in the catalogue and shown in the
// viewer, from where it may be printed.
//
// A KrevSkel.txt changed since this program wrote it (the folder setting m_skel_mark keeps its
// size and time as written) is overwritten only when the user says so. A country code that the
// country table lacks is reported; the letter then has no country name or dialling code for
// that member (never another country's).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

inline constexpr size_t kSkeletonWidth = 100;
inline constexpr const char* kSkeletonFile = "KrevSkel.txt";

// One side of the letter.
struct LetterParty {
  NaRecord rec;
  std::optional<std::string> cname, idd;  // nullopt: the country code is not in the table
  std::string greeting;                   // "Dear ..." as the greeting routine gives it
};

// The lines of the letter (each padded to 100 characters): DATE and TIME as they head it,
// STA_DMMY the stat-date, DESCRIBE the first description line of a centre or flag code
// ("" when none), SAME whether sender and addressee are the same record.
std::vector<std::string> skeleton_lines(const LetterParty& sender, const LetterParty& addressee, bool same,
                                        const std::string& date, const std::string& time,
                                        const std::string& sta_dmmy, const Vars& vars,
                                        const std::function<std::string(const std::string& code)>& describe);

// The closing line's name: the sender's greeting without "Dear " and without "Friends at ".
std::string closing_name(const std::string& greeting);

// krevskel: asks for the sender and writes the letter to the N&A shown (the N&A screen's
// table Na selected on it, Ctry and Cf open). The addressee is current again and the content
// filter back in force afterwards; the N&A screen draws itself again.
void krevskel(ui::App& app);

}  // namespace krev::names

// Paper sizes as printing sees them: A4, or another size, which pages are laid out for as Letter.
#pragma once
#include <string_view>

namespace krev::print {

// A4, or any other size. Page lengths treat every size other than A4 alike (11 inches high),
// so Letter stands for all of them.
enum class Paper { a4, letter };

// The paper that a CUPS media value names: "iso_a4_210x297mm", "A4", "a4", "A4Small",
// PPD variants such as "A4.Borderless", any self-describing name of 210x297mm, and lists of
// such values ("A4,Tray1") give A4; every other value, and an empty one, gives Letter. When
// the name says nothing of its size, WIDTH and LENGTH (hundredths of a millimetre, 0 when not
// known) decide: 210 x 297 mm, to within a millimetre, is A4.
Paper paper_from_media(std::string_view media, int width = 0, int length = 0);

// The page's width and height in points (1/72 inch).
double page_width_pt(Paper paper);
double page_height_pt(Paper paper);

// How many lines of a SIZE_PT point font a page holds: the whole part of the paper's height in
// inches (11.69 for A4, 11.00 otherwise) / SIZE_PT x 72 x 0.93. A4 at 9 points gives 86,
// Letter at 9 points 81. SIZE_PT must be positive; the result is at least 1.
int lines_per_page(Paper paper, double size_pt);

}  // namespace krev::print

// Input pictures: what each position of an edit field's or a browse cell's template accepts.
//
// Template letters (any other character of a template is a literal the cursor steps over):
//   9  a digit                      #  a digit, blank, sign or point
//   A  a letter                     N  a letter or digit
//   X  anything                     !  anything, letters as capitals
//   L  T, F, Y or N, as a capital   Y  Y or N, as a capital
// Letters are those of code page 437, the accented ones included ("Müller" passes "AAAAAA"),
// and capitals follow its case pairs (ü becomes Ü); letters without a capital stay as they are.
// Edit fields and the browse add their own rules for number, date and logical values on top.
#pragma once

namespace krev::ui::picture {

// Whether P is one of the template letters above.
bool is_template(char p);

// The character stored when CH is typed at a position whose template letter is P, or 0 when P
// refuses it. A P that is no template letter (a literal, or 0 for a position past the
// template) accepts anything as it is.
char accept(char p, char ch);

// Whether C is a letter of code page 437, and C as a capital where code page 437 has one (the
// text core's rules, for chars).
bool is_letter(char c);
char upper(char c);

}  // namespace krev::ui::picture

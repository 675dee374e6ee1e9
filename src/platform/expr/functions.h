// The whitelist of functions an expression may call, with their argument counts. Nothing
// outside this list can be called; none of them touches a file, a setting or a table.
//
//   texts    LEFT(c,n) RIGHT(c,n) SUBSTR(c,start[,len]) UPPER(c) LOWER(c) TRIM(c) RTRIM(c)
//            LTRIM(c) ALLTRIM(c) LEN(c) AT(find,c) RAT(find,c) SPACE(n) REPLICATE(c,n)
//            PADL(c,n[,fill]) PADR(c,n[,fill]) PADC(c,n[,fill]) STRTRAN(c,find[,repl])
//            STUFF(c,start,del,ins) CHR(n) ASC(c) ISUPPER(c) ISLOWER(c) ISALPHA(c) ISDIGIT(c)
//   numbers  STR(n[,len[,dec]]) VAL(c) INT(n) ROUND(n,dec) ABS(n) MOD(n,m)
//   dates    DATE() YEAR(d) MONTH(d) DAY(d) DOW(d) CDOW(d) CMONTH(d) DTOS(d) DTOC(d) CTOD(c)
//   any      BETWEEN(x,lo,hi) MIN(a,b) MAX(a,b) IIF(l,a,b) EMPTY(x)
//   record   RECNO() DELETED()
// A name of four letters or more stands for the function whose name begins with it
// (righ, subs, betw, dele, allt); shorter names must be whole (at, str, val).
#pragma once
#include <string>
#include <vector>

#include "platform/value/value.h"

namespace krev::expr {

class Env;

enum class Fn : unsigned char {
  None,
  Left, Right, Substr, Upper, Lower, Trim, Rtrim, Ltrim, Alltrim, Len, At, Rat, Space,
  Replicate, Padl, Padr, Padc, Strtran, Stuff, Chr, Asc, Isupper, Islower, Isalpha, Isdigit,
  Str, Val, Int, Round, Abs, Mod,
  Date, Year, Month, Day, Dow, Cdow, Cmonth, Dtos, Dtoc, Ctod,
  Between, Min, Max, Iif, Empty,
  Recno, Deleted,
};

struct FnInfo {
  Fn fn;
  const char* name;  // upper case, as the user sees it
  int min_args;
  int max_args;
};

constexpr int kMaxArgs = 4;
// The longest text a function may build (SPACE, REPLICATE, the PAD functions, STR).
constexpr size_t kMaxText = 65535;

// The function NAME (any case, or its abbreviation of four letters or more) stands for, or
// nullptr when there is none.
const FnInfo* find_function(const std::string& name);
const std::vector<FnInfo>& all_functions();

// Calls FN (not IIF, which the evaluator runs itself) with N evaluated arguments into OUT.
// Throws ExprError for arguments of the wrong type or out of range.
void call_function(Fn fn, const Value* const* args, int n, const Env& env, Value& out);

}  // namespace krev::expr

/*
 * Finds the rows that can never fire by scanning top to bottom and comparing each row with text
 * only against the live rows above it, meaning those not already reported. DeadRowText then turns
 * one finding into a tooltip sentence that names the cause row.
 */
#include "engine/dead_rows.h"

#include "engine/substitution.h"

namespace divere {

// Only rows that can fire are kept as causes: whatever a dead row would hide,
// the row that hides it hides too, and stands higher.
std::vector<DeadRow> FindDeadRows(const RuleSource& rows) {
  struct Live {
    int row;
    Substitution s;
  };
  std::vector<DeadRow> dead;
  std::vector<Live> above;
  int always = 0;  // the first row with an empty pattern and a non-empty replacement
  for (int r = 1; r < rows.RowCount(); ++r) {
    const std::string_view patternCell = rows.Cell(kPatternColumn, r);
    const std::string_view replacementCell = rows.Cell(kReplacementColumn, r);
    if (TrimControls(patternCell).empty() && TrimControls(replacementCell).empty()) continue;
    Substitution s = ReadRow(patternCell, replacementCell);
    if (s.Pattern.empty() && s.Replacement.empty()) {
      dead.push_back({r, DeadRowReason::kEmpty, 0});
      continue;
    }
    const Live* same = nullptr;
    const Live* inside = nullptr;  // the topmost row whose pattern occurs in this one's
    for (const Live& u : above) {
      if (!same && u.s.Pattern == s.Pattern && u.s.Replacement == s.Replacement && u.s.Terminal == s.Terminal)
        same = &u;
      // Finding the upper pattern inside this one is enough. If row 2 has pattern ab and this row
      // has cabd, FindBytes finds ab at 1, and every word holding cabd holds ab. An empty upper
      // pattern is left to the always test.
      if (!inside && !u.s.Pattern.empty() && u.s.Pattern.size() <= s.Pattern.size() &&
          FindBytes(s.Pattern, u.s.Pattern) != std::string_view::npos)
        inside = &u;
      if (same && inside) break;
    }
    // A duplicate outranks the other reasons, so an exact copy of the always row is reported as
    // kDuplicate, not kBelowAlways.
    if (same) {
      dead.push_back({r, DeadRowReason::kDuplicate, same->row});
    } else if (always != 0) {
      dead.push_back({r, DeadRowReason::kBelowAlways, always});
    } else if (inside) {
      // A pattern found inside another of the same length is that same pattern, which is how
      // kSamePattern is told from kContainsAbove.
      const bool equal = inside->s.Pattern.size() == s.Pattern.size();
      dead.push_back({r, equal ? DeadRowReason::kSamePattern : DeadRowReason::kContainsAbove, inside->row});
    } else {
      // Once always is set, every later row is either a duplicate or below it, so no further row
      // joins above.
      if (s.Pattern.empty()) always = r;
      above.push_back({r, std::move(s)});
    }
  }
  return dead;
}

std::string DeadRowText(const DeadRow& dead) {
  // Built for every reason, though the kEmpty sentence does not use it.
  const std::string cause = std::to_string(dead.Cause);
  std::string text = "Эта подстановка никогда не сработает: ";
  switch (dead.Reason) {
    case DeadRowReason::kEmpty:
      text += "образец и замена пусты, такая подстановка не применяется ни к одному слову.";
      break;
    case DeadRowReason::kDuplicate:
      text += "она повторяет строку " + cause + ", которая стоит выше.";
      break;
    case DeadRowReason::kBelowAlways:
      text += "в строке " + cause + " пустой образец и непустая замена, а такая строка применима к любому слову.";
      break;
    case DeadRowReason::kSamePattern:
      text += "у строки " + cause + " выше тот же образец, и она применима всякий раз, когда применима эта.";
      break;
    case DeadRowReason::kContainsAbove:
      text += "её образец содержит образец строки " + cause +
              ", которая стоит выше и потому применима всякий раз, когда применима эта.";
      break;
  }
  return text;
}

}  // namespace divere

// The known name nearest to a mistyped one, for "did you mean" hints of the
// tools' command lines.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace cabguard::host {

// Edit distance: insertions, deletions and substitutions, each costing 1.
inline std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The nearest of names to given, or empty when none is near enough to be
// what was meant (more than a third of its letters wrong) and no name
// starts with it.
inline std::string nearestName(const std::string& given, const std::vector<std::string>& names) {
  std::string best;
  std::size_t bestDistance = 0;
  for (const std::string& name : names) {
    const std::size_t d =
        name.rfind(given, 0) == 0 && given.size() >= 3 ? 1 : editDistance(given, name);
    if (best.empty() || d < bestDistance) {
      best = name;
      bestDistance = d;
    }
  }
  const std::size_t allowed = std::max<std::size_t>(2, given.size() / 3);
  return bestDistance <= allowed ? best : std::string();
}

}  // namespace cabguard::host

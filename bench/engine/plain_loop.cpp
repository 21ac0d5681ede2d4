// The plain way to run a normal algorithm, compiled, to measure divere-cli
// against: at every step every row is searched from the top with
// std::string::find over the whole word, and the first one found is
// rewritten with std::string::replace. Reads program texts as nma.py does.
//   plain_loop PROGRAM.txt WORD|@WORDFILE [MAX_STEPS]   prints the final word
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct Row { std::string pattern, replacement; bool terminal = false; };

static std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}
static bool Quoted(const std::string& s, std::size_t least) {
  return s.size() >= least && (s[0] == '"' || s[0] == '\'') && s.back() == s[0];
}
static std::string Slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<Row> rows;
  const std::string text = Slurp(argv[1]);
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    if ((end = text.find('\n', at)) == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    std::size_t tab = line.find('\t'), arrow = line.find("->"), cut = tab != std::string::npos ? tab : arrow;
    if (cut == std::string::npos) continue;
    std::string right = line.substr(cut + (tab != std::string::npos ? 1 : 2));
    right = tab != std::string::npos ? right.substr(0, right.find('\t')) : Trim(right).substr(0, Trim(right).find('#'));
    Row r{Trim(line.substr(0, cut)), Trim(right)};
    if (Quoted(r.pattern, 3)) r.pattern = r.pattern.substr(1, r.pattern.size() - 2);
    if (!r.replacement.empty() && (r.replacement[0] == '.' || r.replacement.back() == '.')) {
      r.terminal = true;
      r.replacement = Trim(r.replacement[0] == '.' ? r.replacement.substr(1) : r.replacement.substr(0, r.replacement.size() - 1));
    }
    if (Quoted(r.replacement, 2)) r.replacement = r.replacement.substr(1, r.replacement.size() - 2);
    if (!r.pattern.empty() || !r.replacement.empty()) rows.push_back(r);
  }
  std::string word = argv[2][0] == '@' ? Slurp(argv[2] + 1) : argv[2];
  const long long limit = argc > 3 ? std::stoll(argv[3]) : 0;
  for (long long steps = 0; limit == 0 || steps < limit; ++steps) {
    const Row* fired = nullptr;
    for (const Row& r : rows) {
      const std::size_t at = r.pattern.empty() ? 0 : word.find(r.pattern);
      if (at == std::string::npos) continue;
      word.replace(at, r.pattern.size(), r.replacement);
      fired = &r;
      break;
    }
    if (!fired || fired->terminal) break;
  }
  std::fwrite(word.data(), 1, word.size(), stdout);
  std::puts("");
}

#include "TestTree.h"
#include "algorithm.h"
#include "duplicateFind.h"
#include "getFileList.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

// The comparison loop as first specified, kept plain on purpose: take the first file as head,
// find every later file of its size whose first block, whole CRC and bytes equal the head's,
// list those in order and then the head, remove them all, repeat. Only the byte comparison and
// the one-path-per-inode rule go beyond CRC equality.
std::vector<std::vector<std::string>> referenceRuns(std::vector<fileAttrbItem> list) {
  std::set<std::pair<uint64_t, uint64_t>> seen;
  std::vector<fileAttrbItem> unique;
  for (auto& f : list)
    if (seen.insert({f.device, f.inode}).second) unique.push_back(f);
  list.swap(unique);
  algorithm alg;
  std::vector<std::vector<std::string>> runs;
  while (!list.empty()) {
    fileAttrbItem head = list.front();
    list.erase(list.begin());
    if (list.empty()) break;
    if (!head.hasMd5 && !alg.getMD5(head)) continue;
    if (!head.hasMd5_1k && !alg.getMD5_1K(head)) continue;
    std::vector<size_t> found;
    for (size_t i = 0; i < list.size(); ++i) {
      fileAttrbItem& c = list[i];
      if (c.fileSize != head.fileSize) continue;
      if (!c.hasMd5_1k && !alg.getMD5_1K(c)) continue;
      if (c.md5_1k != head.md5_1k) continue;
      if (!c.hasMd5 && !alg.getMD5(c)) continue;
      if (c.md5 == head.md5 && algorithm::compareWholeFile(c, head)) found.push_back(i);
    }
    if (found.empty()) continue;
    std::vector<std::string> run;
    for (size_t i : found) run.push_back(list[i].filePathName);
    run.push_back(head.filePathName);
    for (auto it = found.rbegin(); it != found.rend(); ++it) list.erase(list.begin() + long(*it));
    runs.push_back(run);
  }
  return runs;
}

}  // namespace

TEST(Reference, FastEngineMatchesPlainLoopOnRandomTrees) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    TestTree t;
    std::mt19937 g(seed);
    std::vector<std::string> contents;
    const size_t sizes[] = {1, 7, 1023, 1024, 1025, 4096, 5000, 70000, 200000};
    const int files = 150 + int(g() % 100);
    for (int i = 0; i < files; ++i) {
      std::string body;
      const unsigned pick = g() % 10;
      if (!contents.empty() && pick < 4) {
        body = contents[g() % contents.size()];  // a copy
      } else if (!contents.empty() && pick < 6) {
        body = contents[g() % contents.size()];  // same size, a byte changed somewhere
        if (!body.empty()) body[g() % body.size()] ^= char(1 + g() % 255);
      } else {
        body = randomBytes(sizes[g() % std::size(sizes)], g());
      }
      contents.push_back(body);
      t.write("d" + std::to_string(g() % 7) + "/s" + std::to_string(g() % 3) + "/f" + std::to_string(i), body);
    }
    SearchStatus status;
    getFileList walker(&status);
    FileTable table;
    std::vector<std::string> bundles;
    ASSERT_TRUE(walker.getListAtPath(t.root(), table, bundles, 0));
    std::vector<fileAttrbItem> list;
    for (size_t i = 0; i < table.size(); ++i) list.push_back(table.item(i));
    const auto expect = referenceRuns(list);

    for (unsigned threads : {1u, 4u}) {
      duplicateFind f;
      f.setThreadCount(threads);
      f.searchDuplicateFileAtPath(t.root(), 0);
      std::vector<std::vector<std::string>> got;
      f.forEachDuplicateGroup([&](const std::vector<std::string>& paths) { got.push_back(paths); });
      EXPECT_EQ(got, expect) << "seed " << seed << " threads " << threads;
      EXPECT_EQ(f.getProgress(), 100u);
    }
  }
}

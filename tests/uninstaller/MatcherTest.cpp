/*
 * A table-driven test of RelatedNameMatcher. Each row gives a key, the kind of key, an entry name
 * and whether they should match. The rows expect the following: case is ignored; an extension
 * after the key is accepted, but a longer word is not; composed and decomposed accents count as
 * the same name; blank or empty keys match nothing. A Package key also accepts "_" followed by a
 * version.
 */
#include "RelatedNameMatcher.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the matcher is built from key and kind, entry is the name tested, and
// match is the expected answer.
struct Case {
  const char* key;
  RelatedNameMatcher::KeyKind kind;
  const char* entry;
  bool match;
};

using K = RelatedNameMatcher::KeyKind;

TEST(RelatedNameMatcher, TableOfCases) {
  const Case cases[] = {
      {"Code", K::Name, "Code", true},
      {"Code", K::Name, "code.conf", true},
      {"Code", K::Name, "CODE", true},
      {"Code", K::Name, "CodeRunner", false},
      {"Code", K::Name, "Code2", false},
      {"Foo Bar", K::Name, "foobar.plist", true},
      {"Foo Bar", K::Name, "Foo Bar Agent.plist", true},
      {"Foo Bar", K::Name, "Foo_Bar.plist", false},
      {"Foo Bar", K::Name, "FooBarista", false},
      {"F", K::Name, "f.txt", true},
      {"F", K::Name, "foo", false},
      {"   ", K::Name, "anything", false},
      {"", K::Name, "", false},
      // Composed and decomposed forms of the same name.
      {"Caf\xc3\xa9", K::Name, "Cafe\xcc\x81.conf", true},
      {"Cafe\xcc\x81", K::Name, "caf\xc3\xa9", true},
      {"org.example.App", K::Identifier, "org.example.App", true},
      {"org.example.App", K::Identifier, "org.example.app.json", true},
      {"org.example.App", K::Identifier, "org.example.App.Plugin", false},
      {"org.example.App", K::Identifier, "org.example.AppBeta", false},
      {"code", K::Identifier, "code", true},
      {"code", K::Identifier, "code-oss", false},
      {"code", K::Identifier, "code_backup", false},
      {"code", K::Identifier, "code (1).log", true},
      // A package's name ends at "_": its own downloaded .deb, never another package's files.
      {"foo", K::Package, "foo_1.2-1_amd64.deb", true},
      {"foo", K::Package, "foo", true},
      {"foo", K::Package, "foo.log", true},
      {"foo", K::Package, "foo-extra", false},
      {"foo", K::Package, "foo-extra_1.0_all.deb", false},
      {"foo", K::Package, "foo.bar", false},
      {"foo", K::Package, "foo+plus", false},
      {"lib.x", K::Package, "lib.x_2_all.deb", true},
  };
  // Each row gets its own matcher, and EXPECT keeps going past a failure. The key and entry are
  // printed with it so the failing row can be found, e.g. "foo vs foo-extra".
  for (const Case& c : cases) {
    const RelatedNameMatcher m(QString::fromUtf8(c.key), c.kind);
    EXPECT_EQ(m.matches(QString::fromUtf8(c.entry)), c.match) << c.key << " vs " << c.entry;
  }
}

}  // namespace

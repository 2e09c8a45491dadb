// The ".boo" file: exact bytes, round trips, damaged files and the disk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "BookTestUtil.h"
#include "WriteSafety.h"

using namespace kelvaris;
using namespace kelvaris::test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value's four bytes in the machine's own order, so the bytes built here match the file
// only on a little-endian machine.
Bytes I32(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4); // the test machine is little-endian, as the file
    return b;
}

// Copies the double's eight bytes unchanged, so NaN, infinities and NoBookValue reach the loader
// bit for bit.
Bytes F64(double v)
{
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// Joins the parts in the order given; the expected files below are built as sequences of words
// this way.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The file of a book that holds one line ending in a leaf.
Bytes LineFile(const std::vector<int>& line, int length, double value)
{
    // Each move of the line is a list of one entry whose code is the move times ten, plus one on
    // the last move only. For a line a, b this gives I32(1), I32(a*10), I32(1), I32(b*10+1),
    // followed by the leaf's length and value.
    Bytes out;
    for (size_t i = 0; i < line.size(); ++i) {
        const bool last = i + 1 == line.size();
        out = Cat({out, I32(1), I32(line[i] * 10 + (last ? 1 : 0))});
    }
    return Cat({out, I32(length), F64(value)});
}

// LoadFromBuffer throws std::runtime_error on a bad file; callers rely on that to catch each
// rejection.
void Load(TBook& book, const Bytes& b) { book.LoadFromBuffer(b.data(), b.size()); }

// Values of every node, in a fixed walk.
std::vector<double> Values(TBook& book)
{
    // Value and LineLength of each interior node, pushed before its children, so two books compare
    // equal only when their trees agree node by node in this order.
    std::vector<double> v;
    std::function<void(TNode*)> walk = [&](TNode* n) {
        v.push_back(n->Value);
        v.push_back(n->LineLength);
        for (TNode* c = n->FirstChild; c; c = c->NextSibling) {
            // A link records its value and symmetry code but is not entered, so the walk never
            // revisits the target or goes round a cycle.
            if (c->IsLink) {
                v.push_back(c->Value);
                v.push_back(c->LinkSym);
            } else {
                walk(c);
            }
        }
    };
    walk(book.Root);
    return v;
}

// A book learned from a few random games, with links and searched leaves.
void Learn(TBook& book, int games, unsigned seed)
{
    // Every search is answered by this scripted value of the move, with no engine. For example,
    // move 19 gives 133 % 13 = 3, so 3 - 6 + 0.25 = -2.75; the quarter makes every value a
    // non-integer.
    ScriptedSearcher& script = Script(book);
    std::mt19937 rng(seed);
    script.Value = [&](const TBookBoard&, int move) { return (move * 7 % 13) - 6 + 0.25; };
    // Each game comes from the shared generator, so one seed always gives the same games and the
    // same book.
    for (int i = 0; i < games; ++i) ASSERT_TRUE(book.LearnGame(Path(RandomGame(book, rng)), Settings(4, 46)));
}

} // namespace

TEST(BookFile, TheExampleBytes)
{
    TBook book("example", 8, 8, false, nullptr);
    TNode* d3 = book.AddChild(book.Root, 0, Sq("d3"), Play(book, Line("d3")));
    TNode* c3 = book.AddChild(d3, 0, Sq("c3"), Play(book, Line("d3 c3")));
    c3->LineLength = 4;
    c3->LeafScore = -1.5;
    // Byte-for-byte image of the book built above, compared in both directions: saving must
    // produce it, and loading it must save it again unchanged.
    const Bytes expected = {0x01, 0, 0, 0, 0x54, 0x01, 0, 0, 0x01, 0, 0, 0, 0x4B, 0x01, 0, 0,
                            0x04, 0, 0, 0, 0,    0,    0, 0, 0,    0, 0xF8, 0xBF};
    EXPECT_EQ(book.SaveToBuffer(), expected);

    TBook loaded("example", 8, 8, false, nullptr);
    Load(loaded, expected);
    EXPECT_EQ(loaded.SaveToBuffer(), expected);
    ASSERT_NE(loaded.Root->FirstChild, nullptr);
    const TNode* leaf = loaded.Root->FirstChild->FirstChild;
    EXPECT_EQ(leaf->Move, Sq("c3"));
    EXPECT_EQ(leaf->LineLength, 4);
    EXPECT_EQ(leaf->Value, -1.5);
    // Interior values are recomputed on load: the parent holds the negated leaf value, 1.5, and a
    // line one move longer than the leaf's, 4 + 1 = 5.
    EXPECT_EQ(loaded.Root->FirstChild->Value, 1.5);
    EXPECT_EQ(loaded.Root->FirstChild->LineLength, 5);
}

TEST(BookFile, EmptyBookLeafWithoutValueAndPasses)
{
    TBook book("small", 8, 8, false, nullptr);
    // An empty book is just a root count of zero, one four-byte word.
    EXPECT_EQ(book.SaveToBuffer(), I32(0));
    Load(book, I32(0));
    EXPECT_EQ(book.Root->FirstChild, nullptr);
    EXPECT_EQ(book.Root->Value, NoBookValue);

    // A leaf without value keeps -2e9 and line length 0.
    const Bytes noValue = LineFile(Line("d3 c3"), 0, NoBookValue);
    Load(book, noValue);
    EXPECT_EQ(book.SaveToBuffer(), noValue);
    EXPECT_EQ(book.Root->Value, NoBookValue);

    // A pass inside a line (code 10) and at its end (code 11).
    std::mt19937 rng(1);
    std::vector<int> game;
    size_t pass = 0;
    while (pass == 0) {
        game = RandomGame(book, rng);
        // Requiring i + 2 < size lets the line that runs one move past the pass be cut from the
        // game itself.
        for (size_t i = 0; i + 2 < game.size() && pass == 0; ++i) // lines end before the game does
            if (game[i] == PassMove) pass = i;
    }
    // The first line continues after the pass and the second stops at it, so both the inner and
    // the final pass codes are checked.
    for (const auto& line : {std::vector<int>(game.begin(), game.begin() + pass + 2),
                             std::vector<int>(game.begin(), game.begin() + pass + 1)}) {
        TBook b("pass", 8, 8, false, nullptr);
        // AddGameLine stores the line without searching, so its leaf keeps NoBookValue and length
        // 0, matching LineFile(line, 0, NoBookValue).
        b.AddGameLine(Path(line), false);
        const Bytes bytes = LineFile(line, 0, NoBookValue);
        EXPECT_EQ(b.SaveToBuffer(), bytes);
        Load(b, bytes);
        EXPECT_EQ(b.SaveToBuffer(), bytes);
    }
}

TEST(BookFile, LinksAreFoundAgainWithTheirSymmetry)
{
    TBook book("links", 8, 8, false, nullptr);
    book.AddGameLine(Path(Line("d3 c3")), false);
    book.AddGameLine(Path(Line("f5")), false); // a link to d3, code 1
    const Bytes bytes = Cat({I32(2), I32(340), I32(1), I32(331), I32(0), F64(NoBookValue), I32(562)});
    EXPECT_EQ(book.SaveToBuffer(), bytes);
    TBook loaded("links", 8, 8, false, nullptr);
    Load(loaded, bytes);
    const TNode* f5 = loaded.Root->FirstChild->NextSibling;
    ASSERT_TRUE(f5->IsLink);
    // After loading, the link points at the existing first root child instead of a copy, and keeps
    // the symmetry code it was saved with.
    EXPECT_EQ(f5->FirstChild, loaded.Root->FirstChild);
    EXPECT_EQ(f5->LinkSym, 1);
}

TEST(BookFile, LearnedBookRoundTripsExactly)
{
    // The three board kinds the book accepts; the seed differs per kind so each book has its own
    // games.
    for (auto [size, kind] : {std::pair{8, 8}, {10, 10}, {10, 88}}) {
        TBook book("trip", size, kind, false, nullptr);
        Learn(book, 6, 21 + kind);
        const Bytes bytes = book.SaveToBuffer();
        TBook loaded("trip", size, kind, false, nullptr);
        Load(loaded, bytes);
        EXPECT_EQ(loaded.SaveToBuffer(), bytes);
        // Equal bytes alone would miss a fault in the recomputed values, so the values and the
        // node counts are compared as well.
        EXPECT_EQ(Values(loaded), Values(book));
        EXPECT_EQ(loaded.NodeCount(), book.NodeCount());
        // Links lead to nodes holding the same positions.
        const auto a = Positions(book), b = Positions(loaded);
        // Walks both trees together, breadth first, queuing pairs of matching non-link children; a
        // link is checked by comparing the boards its target stands for in each book.
        std::vector<std::pair<const TNode*, const TNode*>> pairs{{book.Root, loaded.Root}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            const TNode* x = pairs[i].first->FirstChild;
            const TNode* y = pairs[i].second->FirstChild;
            for (; x && y; x = x->NextSibling, y = y->NextSibling) {
                ASSERT_EQ(x->IsLink, y->IsLink);
                if (x->IsLink) EXPECT_TRUE(book.BoardsEqual(a.at(x->FirstChild), b.at(y->FirstChild)));
                else pairs.push_back({x, y});
            }
            // Two pointers from different trees are equal only when both are null, so this holds
            // only if both sibling lists have the same length.
            ASSERT_EQ(x, y); // both lists end together
        }
    }
}

// Every kind of damage is rejected with a clear message, and the book that
// was loaded before stays exactly as it was.
TEST(BookFile, DamagedFilesAreRejected)
{
    // A root with two entries: a move with one child leaf of length 4 and value -1.5, followed by
    // a link; accepted as a whole, then damaged case by case below.
    const Bytes good = Cat({I32(2), I32(340), I32(1), I32(331), I32(4), F64(-1.5), I32(562)});
    Bytes truncated = good;
    truncated.resize(20); // inside the leaf value
    Bytes trailing = good;
    trailing.push_back(0);
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty file", {}, "ends in the middle of a count"},
        {"truncated leaf", truncated, "ends in the middle of a leaf"},
        {"kind 3", Cat({I32(1), I32(333)}), "unknown entry kind 3"},
        {"negative code", Cat({I32(1), I32(-331)}), "unknown entry kind -1"},
        {"illegal move", Cat({I32(1), I32(111), I32(4), F64(0)}), "not legal"},
        {"square out of range", Cat({I32(1), I32(99992), I32(4), F64(0)}), "not legal"},
        {"needless pass", Cat({I32(1), I32(11), I32(4), F64(0)}), "a pass where the side to move has a move"},
        {"duplicate child", Cat({I32(2), I32(341), I32(4), F64(0), I32(341), I32(4), F64(0)}), "appears twice"},
        {"count beyond the file", Cat({I32(1000), I32(341), I32(4), F64(0)}), "exceeds"},
        {"huge count", Cat({I32(0x7FFFFFFF)}), "exceeds"},
        {"negative count", Cat({I32(-1)}), "negative count"},
        {"interior without children", Cat({I32(1), I32(340), I32(0)}), "without children"},
        {"trailing bytes", trailing, "after the end of the tree"},
        {"NaN value", Cat({I32(1), I32(341), I32(4), F64(std::nan(""))}), "not a number"},
        {"infinite value", Cat({I32(1), I32(341), I32(4), F64(-HUGE_VAL)}), "not a number"},
        {"link without target", Cat({I32(1), I32(562)}), "Fatal Error : Link not found in CreateLinks2"},
    };
    // A learned book, not an empty one, so a load that changed anything before failing would show
    // in the bytes or the values.
    TBook book("damage", 8, 8, false, nullptr);
    Learn(book, 2, 3);
    const Bytes before = book.SaveToBuffer();
    const auto values = Values(book);
    for (const auto& c : cases) {
        try {
            Load(book, c.bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
        // Loading must be all or nothing: after any rejection the earlier tree is still saved byte
        // for byte.
        EXPECT_EQ(book.SaveToBuffer(), before) << c.name;
        EXPECT_EQ(Values(book), values) << c.name;
    }
    // The link message stands alone, exactly.
    try {
        // The link error comes from a later stage of loading than the parse; this checks that its
        // text is not wrapped or prefixed.
        Load(book, Cat({I32(1), I32(562)}));
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Fatal Error : Link not found in CreateLinks2");
    }
    // A file of one board kind read as another.
    TBook ten("damage", 10, 10, false, nullptr);
    // An 8x8 file fails on a 10x10 board, and the fresh book stays empty, saving as a zero count.
    EXPECT_THROW(Load(ten, good), std::runtime_error);
    EXPECT_EQ(ten.SaveToBuffer(), I32(0));
    // After all the rejections the same book object still accepts a good file.
    Load(book, good); // and the good file loads
}

// Random damage to a learned book's file: every result is a clean error
// that leaves the book alone, or a book that saves and loads to itself.
// Run under AddressSanitizer by the sanitizer build.
TEST(BookFile, RandomCorruptionIsRejectedOrReadConsistently)
{
    // The source book provides the file to damage; the target book holds other games, so a failed
    // load that altered it would show.
    TBook source("fuzz", 8, 8, false, nullptr);
    Learn(source, 4, 77);
    const Bytes base = source.SaveToBuffer();
    TBook book("fuzz", 8, 8, false, nullptr);
    Learn(book, 1, 5);
    const Bytes before = book.SaveToBuffer();

    std::mt19937 rng(2024);
    int accepted = 0, rejected = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes b = base;
        // One to three edits per round, each chosen from six kinds, so damage can pile up within
        // one file.
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const size_t at = rng() % b.size();
            switch (rng() % 6) {
            case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: b[at] = static_cast<uint8_t>(rng()); break;
            case 2: b.resize(at); break;
            case 3: b.insert(b.begin() + at, static_cast<uint8_t>(rng())); break;
            case 4: { // a whole word: small codes and counts, or extremes
                const int32_t words[] = {0, 1, -1, 10, 11, 12, 2, 3, 0x7FFFFFFF, static_cast<int32_t>(0x80000000),
                                         static_cast<int32_t>(rng() % 1000)};
                const int32_t w = words[rng() % std::size(words)];
                // Rounds the position down to a multiple of four to hit a whole word: at = 13
                // gives 12.
                const size_t pos = at & ~size_t{3};
                if (pos + 4 <= b.size()) std::memcpy(&b[pos], &w, 4);
                break;
            }
            default: { // a copied span: repeats entries and lists
                // The length is capped so the span copied from `from` stays inside the buffer.
                const size_t from = rng() % b.size(), len = std::min<size_t>(rng() % 24, b.size() - from);
                b.insert(b.begin() + at, b.begin() + from, b.begin() + from + len);
            }
            }
        }
        try {
            Load(book, b);
        } catch (const std::runtime_error&) {
            ++rejected;
            ASSERT_EQ(book.SaveToBuffer(), before);
            continue;
        }
        ++accepted;
        // An accepted file need not match the source, but what it became must save and load to
        // itself.
        const Bytes once = book.SaveToBuffer();
        TBook again("fuzz", 8, 8, false, nullptr);
        again.LoadFromBuffer(once.data(), once.size());
        ASSERT_EQ(again.SaveToBuffer(), once);
        // Restores the book so every round starts from the same state.
        Load(book, before);
    }
    // Bounds that show the damage mostly breaks the file, yet some edits still lead to books that
    // load.
    EXPECT_GT(rejected, 1000);
    EXPECT_GT(accepted, 10);
}

// --- on disk ------------------------------------------------------------------

namespace {

class BookDisk : public ::testing::Test {
protected:
    // Each test runs in a fresh temporary folder made current, so the book's relative path
    // books/... lands inside it.
    void SetUp() override
    {
        char tmpl[] = "/tmp/kelvaris-book-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        old = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override
    {
        // The old current folder is restored first, so the removed folder is not the working
        // folder.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    static Bytes ReadAll(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const fs::path& p, const Bytes& b)
    {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    fs::path dir, old;
};

} // namespace

TEST_F(BookDisk, SaveAndLoadUnderBooks)
{
    fs::create_directory("books");
    TBook book("Level 3", 8, 8, false, nullptr);
    // With "books" present but no file, loading gives an empty book without error and creates the
    // book's own folder.
    book.LoadFromFile(); // no file: empty, and the book's folder now exists
    EXPECT_TRUE(fs::is_directory("books/Level 3"));
    EXPECT_EQ(book.Root->FirstChild, nullptr);
    Learn(book, 3, 9);
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_EQ(book.FilePath(), "books/Level 3/Level 3.boo");
    const Bytes bytes = ReadAll("books/Level 3/Level 3.boo");
    EXPECT_EQ(bytes, book.SaveToBuffer());
    // A successful save leaves nothing at the temporary name.
    EXPECT_FALSE(fs::exists("books/Level 3/Level 3.boo.tmp"));

    TBook loaded("Level 3", 8, 8, false, nullptr);
    loaded.LoadFromFile();
    EXPECT_EQ(loaded.SaveToBuffer(), bytes);
    EXPECT_EQ(Values(loaded), Values(book));

    // An aborted learning writes nothing.
    Learn(loaded, 1, 99);
    loaded.Abort();
    // After Abort, SaveToFile refuses with false and the file on disk keeps the bytes of the last
    // save.
    EXPECT_FALSE(loaded.SaveToFile());
    EXPECT_EQ(ReadAll("books/Level 3/Level 3.boo"), bytes);
}

TEST_F(BookDisk, FailedSaveKeepsTheOldFile)
{
    fs::create_directories("books/b");
    TBook book("b", 8, 8, false, nullptr);
    Learn(book, 1, 4);
    ASSERT_TRUE(book.SaveToFile());
    const Bytes old = ReadAll("books/b/b.boo");
    Learn(book, 2, 8);
    // A folder at the temporary name makes the save throw, and the old file stays untouched.
    fs::create_directory("books/b/b.boo.tmp"); // the temporary file cannot be made
    try {
        book.SaveToFile();
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot save the book \"b\""), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadAll("books/b/b.boo"), old);
    fs::remove("books/b/b.boo.tmp");
    // Once the folder is gone the same book saves, so the failure left no lasting state behind.
    ASSERT_TRUE(book.SaveToFile());
    EXPECT_EQ(ReadAll("books/b/b.boo"), book.SaveToBuffer());
}

// Whatever stands at the temporary name or at the book's own name, a save
// ends at once, follows no link and waits on no pipe: it writes the book or
// says why not, and nothing outside the book's folder changes. Where the
// book's folder cannot be made, the message says so, not what that left
// the file's creation to find.
TEST_F(BookDisk, SaveNeverFollowsALinkNorWaitsOnAPipe)
{
    // The outside folder lies beside "books" in the temporary folder; links point into it to show
    // that a save never writes through them.
    const fs::path outside = dir / "outside";
    const fs::path victim = outside / "victim.txt";
    const fs::path nowhere = outside / "nowhere.txt";
    const std::string cannotCreateTemp = "cannot create books/s/s.boo.tmp: ";
    bool cannotMake = false;
    const struct {
        const char* name;
        const char* at; // under books/s
        std::function<void(const fs::path&)> make;
        std::string fault; // after the book's name; empty when the book is written
    } cases[] = {
        {"a link to a file outside at the temporary name", "s.boo.tmp",
         [&](const fs::path& p) { fs::create_symlink(victim, p); }, cannotCreateTemp + "there is a symbolic link of that name"},
        {"a dangling link at the temporary name", "s.boo.tmp",
         [&](const fs::path& p) { fs::create_symlink(nowhere, p); }, cannotCreateTemp + "there is a symbolic link of that name"},
        {"a named pipe at the temporary name", "s.boo.tmp",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, cannotCreateTemp + "there is a named pipe of that name"},
        {"a folder at the temporary name", "s.boo.tmp", [](const fs::path& p) { fs::create_directory(p); },
         cannotCreateTemp + "there is a folder of that name"},
        {"a leftover file at the temporary name", "s.boo.tmp",
         [](const fs::path& p) { WriteAll(p, {1, 2, 3}); }, ""},
        {"a link to a file outside at the book's name", "s.boo",
         [&](const fs::path& p) {
             // The book's file from the first save is replaced by a link; the save must put a
             // regular file in its place and leave the victim as it is.
             fs::remove(p);
             fs::create_symlink(victim, p);
         },
         ""},
        {"a dangling link at the book's name", "s.boo",
         [&](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink(nowhere, p);
         },
         ""},
        {"no book's folder yet, and \"books\" read-only", ".",
         [&](const fs::path&) {
             fs::remove_all("books/s");
             // Removes write permission on "books" (or, for root, sets the immutable attribute) so
             // the book's folder cannot be made; when that is impossible here the case is skipped.
             cannotMake = !SetWritable("books", false);
         },
         "cannot create the folder books/s: " + std::string(std::strerror(NotWritableError()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("books");
        fs::remove_all(outside);
        // Every case starts from fresh folders and a first successful save, so the book's file
        // exists before the obstacle is placed.
        fs::create_directories("books/s");
        fs::create_directories(outside);
        WriteAll(victim, {'k', 'e', 'e', 'p'});
        TBook book("s", 8, 8, false, nullptr);
        Learn(book, 1, 4);
        ASSERT_TRUE(book.SaveToFile());
        const fs::path at = fs::path("books/s") / c.at;
        // For the "." case this path is books/s/., and the make removes books/s entirely.
        c.make(at);
        if (cannotMake) {
            std::cout << "skipped \"" << c.name << "\": a folder cannot be made read-only here\n";
            cannotMake = false;
            continue;
        }
        // Snapshots taken after the obstacle is in place, so only what the save itself changes
        // counts.
        const auto before = Contents(outside);
        const auto books = Contents("books");
        // The kind of entry at the path, seen without following links, so a link that got replaced
        // or removed is caught.
        const auto kind = fs::symlink_status(at).type();
        // More games make the new save differ from the one on disk, so an unchanged file is
        // detected.
        Learn(book, 2, 8);

        std::string error;
        const bool ended = EndsWithinASecond(
            [&] {
                try {
                    book.SaveToFile();
                } catch (const std::runtime_error& e) {
                    error = e.what();
                }
            },
            {at});
        // Write permission comes back before the checks, so a failed expectation leaves a folder
        // the fixture can still remove.
        SetWritable("books", true);
        EXPECT_TRUE(ended) << "the save waited";
        EXPECT_EQ(Contents(outside), before) << "a file outside the book's folder changed";
        // Checked through symlink_status, so nothing at all may stand at the dangling link's
        // target, not even a link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made at a link's target";
        if (!c.fault.empty()) {
            EXPECT_EQ(error, "Cannot save the book \"s\": " + c.fault);
            // The old book, if there is one, and what stood in the way are as they were.
            EXPECT_EQ(Contents("books"), books);
            EXPECT_EQ(static_cast<int>(fs::symlink_status(at).type()), static_cast<int>(kind)) << "what stood there was removed";
        } else {
            EXPECT_EQ(error, "");
            // Checked without following links: the book's name must now be a plain file, not the
            // link that stood there.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("books/s/s.boo")));
            EXPECT_EQ(ReadAll("books/s/s.boo"), book.SaveToBuffer());
            EXPECT_FALSE(fs::exists(fs::symlink_status("books/s/s.boo.tmp")));
        }
    }
}

// A load waits on no pipe either: what is no file at the book's name is
// refused at once, and a link that leads nowhere is no book.
TEST_F(BookDisk, LoadNeverWaitsOnAPipe)
{
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool refused;
    } cases[] = {
        {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, true},
        {"a link to a named pipe",
         [](const fs::path& p) {
             // The pipe is made in the current folder and the link uses its absolute path, so the
             // link resolves from inside books/l.
             ASSERT_EQ(::mkfifo("pipe", 0644), 0);
             fs::create_symlink(fs::absolute("pipe"), p);
         },
         true},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a dangling link", [](const fs::path& p) { fs::create_symlink(fs::absolute("nowhere"), p); }, false},
    };
    // Each case starts with a fresh books/l and no pipe left over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("books");
        fs::remove("pipe");
        fs::create_directories("books/l");
        const fs::path file = "books/l/l.boo";
        c.make(file);
        TBook book("l", 8, 8, false, nullptr);
        std::string error;
        const bool ended = EndsWithinASecond(
            [&] {
                try {
                    book.LoadFromFile();
                } catch (const std::runtime_error& e) {
                    error = e.what();
                }
            },
            {file});
        EXPECT_TRUE(ended) << "the load waited";
        // The pipe, the link to a pipe and the folder give the same refusal; a dangling link is
        // treated as no file and gives an empty book with no error.
        EXPECT_EQ(error, c.refused ? "The book file books/l/l.boo is not a file" : "");
        EXPECT_EQ(book.SaveToBuffer(), I32(0));
        // Loading through a dangling link must not create its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status("nowhere")));
    }
}

TEST_F(BookDisk, MissingBooksFolder)
{
    TBook book("b", 8, 8, false, nullptr);
    // Without "books", loading neither fails nor creates any folder, unlike the case where "books"
    // exists.
    book.LoadFromFile(); // nothing to read: an empty book
    EXPECT_EQ(book.Root->FirstChild, nullptr);
    Learn(book, 1, 4);
    try {
        book.SaveToFile();
        FAIL() << "saved";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no folder \"books\""), std::string::npos) << e.what();
    }
    // The temporary folder is still empty after both the load and the failed save.
    EXPECT_TRUE(fs::is_empty(dir)); // nothing made
}

// Every load error names the file, whatever part of the loading finds it.
TEST_F(BookDisk, DamagedFileIsReportedAndLeftAlone)
{
    fs::create_directories("books/d");
    const struct {
        const char* name;
        Bytes bytes;
        const char* fault;
    } cases[] = {
        {"ends early", {1, 0, 0, 0, 0x54, 0x01, 0, 0, 1, 0, 0}, "ends in the middle of a count"},
        {"link without target", Cat({I32(1), I32(562)}), "Fatal Error : Link not found in CreateLinks2"},
    };
    for (const auto& c : cases) {
        // The same damaged file is written before each case; the book learns its own games first
        // so it has a tree to keep.
        WriteAll("books/d/d.boo", c.bytes);
        TBook book("d", 8, 8, false, nullptr);
        Learn(book, 1, 6);
        const Bytes before = book.SaveToBuffer();
        try {
            book.LoadFromFile();
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::runtime_error& e) {
            const std::string m = e.what();
            // The outer message names the file, and the fault found by the parse or by the link
            // stage follows it.
            EXPECT_NE(m.find("The book file books/d/d.boo is damaged: "), std::string::npos) << c.name << ": " << m;
            EXPECT_NE(m.find(c.fault), std::string::npos) << c.name << ": " << m;
        }
        EXPECT_EQ(book.SaveToBuffer(), before) << c.name;
        // A failed load only reads; the damaged bytes stay on disk as written.
        EXPECT_EQ(ReadAll("books/d/d.boo"), c.bytes) << c.name;
    }
}

// A huge file is read only as far as its first fault: a good tree with a
// 16 GiB tail of zeros (a sparse file), all zeros, and a count no file
// could hold fail at once, naming the byte where the fault is.
TEST_F(BookDisk, HugeFileFailsAtItsFirstFault)
{
    TBook source("h", 8, 8, false, nullptr);
    Learn(source, 3, 8);
    const Bytes good = source.SaveToBuffer();
    // 16 shifted left by 30 is 17179869184 bytes; resize_file pads the head with zeros, which the
    // file system can store as a sparse file.
    const uintmax_t huge = uintmax_t{16} << 30;
    struct Case {
        const char* name;
        Bytes head;
        std::string fault;
    };
    const Case cases[] = {
        {"a good tree, then zeros", good, " bytes after the end of the tree at byte " + std::to_string(good.size())},
        {"zeros only", {}, " bytes after the end of the tree at byte 4"},
        {"a count of 2^31 - 1", I32(std::numeric_limits<int32_t>::max()), "the move 0 is not legal in its position at byte 4"},
    };
    fs::create_directories("books/h");
    for (const Case& c : cases) {
        // Writing first truncates any file left by the earlier case, so the zeros always start
        // right after this case's head.
        WriteAll("books/h/h.boo", c.head);
        fs::resize_file("books/h/h.boo", huge);
        TBook book("h", 8, 8, false, nullptr);
        try {
            book.LoadFromFile();
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.name << ": " << e.what();
        }
        // A fresh book whose load fails stays empty.
        EXPECT_EQ(book.SaveToBuffer(), I32(0)) << c.name;
    }
    // The good tree alone still loads.
    WriteAll("books/h/h.boo", good);
    TBook book("h", 8, 8, false, nullptr);
    book.LoadFromFile();
    EXPECT_EQ(book.SaveToBuffer(), good);
}

TEST(BookName, OnlyPlainNames)
{
    // Empty names, dot names, path separators of either kind, ".." anywhere inside, and control
    // characters are all rejected at construction.
    for (const char* name : {"", ".", "..", "../x", "a/b", "a\\b", "x..y", "tab\there", "new\nline", "del\x7f"}) {
        try {
            TBook book(name, 8, 8, false, nullptr);
            ADD_FAILURE() << "accepted \"" << name << "\"";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("Invalid book name"), std::string::npos) << e.what();
        }
    }
    // Spaces, dots, dashes and non-ASCII bytes are allowed in a name.
    for (const char* name : {"Talsen 12", "b", "Brenk-10x10.v2", "\xc3\xa9tude"}) EXPECT_NO_THROW(TBook(name, 8, 8, false, nullptr));
    TBook book("ok", 8, 8, false, nullptr);
    // The name is changed after construction; save and load still refuse it, so a path built from
    // it is never used.
    book.Name = "../../etc";
    EXPECT_THROW(book.SaveToFile(), std::runtime_error);
    EXPECT_THROW(book.LoadFromFile(), std::runtime_error);
}

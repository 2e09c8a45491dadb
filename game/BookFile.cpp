// The ".boo" file: the tree written depth-first, little-endian, no header.
// A node list is an Int32 count and its entries; an entry is the Int32 code
// Move * 10 + kind, then for kind 0 the child's own list, for kind 1 the
// Int32 line length and the Double leaf value, for kind 2 (a link) nothing.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <stdexcept>

#include "Book.h"
#include "FileReplacer.h"

namespace kelvaris {

namespace fs = std::filesystem;

namespace {

const char* const LinkNotFound = "Fatal Error : Link not found in CreateLinks2";

// A damaged file, as opposed to a failure of the file system.
struct TFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void PutInt32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void PutDouble(std::vector<uint8_t>& out, double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void WriteNode(std::vector<uint8_t>& out, const TNode* node)
{
    int32_t count = 0;
    for (const TNode* c = node->FirstChild; c; c = c->NextSibling) ++count;
    PutInt32(out, count);
    for (const TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (c->IsLink) {
            PutInt32(out, c->Move * 10 + 2);
        } else if (!c->FirstChild) {
            PutInt32(out, c->Move * 10 + 1);
            PutInt32(out, c->LineLength);
            PutDouble(out, c->LeafScore);
        } else {
            PutInt32(out, c->Move * 10);
            WriteNode(out, c);
        }
    }
}

} // namespace

// Reads the tree as it goes, from memory or from a file, so that a damaged
// file fails at its first inconsistency having read no further. Size is
// what the source holds; every count is checked against it before use.
struct TBookReader {
    std::istream* Stream = nullptr;
    const uint8_t* Data = nullptr;
    uint64_t Size = 0;
    uint64_t Pos = 0;

    uint64_t Left() const { return Size - Pos; }
    void Need(uint64_t n, const char* what) const
    {
        if (Left() < n)
            throw TFormatError("the file ends in the middle of " + std::string(what) + " at byte " + std::to_string(Pos));
    }
    void Take(uint8_t* out, size_t n, const char* what)
    {
        Need(n, what);
        if (Stream) {
            Stream->read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
            if (Stream->gcount() != static_cast<std::streamsize>(n)) {
                if (Stream->bad()) throw std::runtime_error("read error at byte " + std::to_string(Pos));
                throw TFormatError("the file ends in the middle of " + std::string(what) + " at byte " +
                                   std::to_string(Pos) + " (it shrank while it was read)");
            }
        } else {
            std::memcpy(out, Data + Pos, n);
        }
        Pos += n;
    }
    int32_t Int32(const char* what)
    {
        uint8_t b[4];
        Take(b, 4, what);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(b[i]) << (8 * i);
        return static_cast<int32_t>(u);
    }
    double Double(const char* what)
    {
        uint8_t b[8];
        Take(b, 8, what);
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(b[i]) << (8 * i);
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
};


// --- names and places ---------------------------------------------------------

void TBook::CheckName(const std::string& name)
{
    const auto bad = [&](const std::string& why) {
        throw std::runtime_error("Invalid book name \"" + name + "\": " + why);
    };
    if (name.empty()) bad("the name is empty");
    if (name.find("..") != std::string::npos) bad("it must not contain \"..\"");
    if (name == ".") bad("it must be a plain name");
    for (const char ch : name) {
        const auto u = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\\') bad("it must not contain a path separator");
        if (u < 0x20 || u == 0x7F) bad("it must not contain control characters");
    }
}

std::string TBook::FolderPath() const
{
    CheckName(Name);
    return (fs::path("books") / Name).string();
}

std::string TBook::FilePath() const { return (fs::path(FolderPath()) / (Name + ".boo")).string(); }

// --- writing ------------------------------------------------------------------

std::vector<uint8_t> TBook::SaveToBuffer() const
{
    std::vector<uint8_t> out;
    WriteNode(out, Root);
    return out;
}

bool TBook::SaveToFile()
{
    if (Aborted) return false;
    const fs::path folder = FolderPath();
    const fs::path file = FilePath();
    std::error_code ec;
    if (!fs::is_directory("books", ec))
        throw std::runtime_error("Cannot save the book \"" + Name + "\": there is no folder \"books\" in " +
                                 fs::current_path(ec).string());
    // Named as the cause: the file's creation inside would only find no folder.
    if (fs::create_directory(folder, ec); ec)
        throw std::runtime_error("Cannot save the book \"" + Name + "\": cannot create the folder " + folder.string() +
                                 ": " + ec.message());
    const std::vector<uint8_t> bytes = SaveToBuffer();

    // Written beside the old file and renamed over it, so that a failure at
    // any point leaves the previous book whole.
    try {
        ReplaceFile(file, bytes.data(), bytes.size());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("Cannot save the book \"" + Name + "\": " + e.what());
    }
    return true;
}

// --- reading ------------------------------------------------------------------

namespace {

// Reads one node list into parent, whose position is board (in the root's
// orientation, as every node outside a link is). Every entry is checked
// against the rules, so that nothing later meets an impossible tree.
void ReadList(TBook& book, TBookReader& in, TNode* parent, TBookBoard& board, bool isRoot)
{
    const size_t at = in.Pos;
    const int32_t count = in.Int32("a count");
    if (count < 0) throw TFormatError("negative count " + std::to_string(count) + " at byte " + std::to_string(at));
    if (count == 0 && !isRoot) throw TFormatError("an interior node without children at byte " + std::to_string(at));
    // Every entry takes at least its 4-byte code.
    if (static_cast<size_t>(count) > in.Left() / 4)
        throw TFormatError("count " + std::to_string(count) + " at byte " + std::to_string(at) +
                           " exceeds what the file holds");
    TNode* last = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const size_t entryAt = in.Pos;
        const int32_t code = in.Int32("an entry");
        const int32_t move = code / 10;
        const int32_t kind = code - 10 * move;
        const std::string where = " at byte " + std::to_string(entryAt);
        if (kind < 0 || kind > 2) throw TFormatError("unknown entry kind " + std::to_string(kind) + where);
        if (move == PassMove) {
            if (book.CountMoves(board) != 0) throw TFormatError("a pass where the side to move has a move" + where);
            if (book.IsGameOver(board)) throw TFormatError("a pass after the end of the game" + where);
        } else if (!book.IsLegalMove(board, move)) {
            throw TFormatError("the move " + std::to_string(move) + " is not legal in its position" + where);
        }
        for (const TNode* c = parent->FirstChild; c; c = c->NextSibling)
            if (c->Move == move) throw TFormatError("the move " + std::to_string(move) + " appears twice" + where);

        TNode* node = book.NewNode();
        node->Move = move;
        if (last) last->NextSibling = node;
        else parent->FirstChild = node;
        last = node;
        if (kind == 0) {
            TBookUndo undo;
            book.MakeMove(board, undo, move);
            TBook::SwitchSide(board);
            ReadList(book, in, node, board, false);
            TBook::SwitchSide(board);
            book.UndoMove(board, undo);
        } else if (kind == 1) {
            node->LineLength = static_cast<uint8_t>(in.Int32("a leaf") & 0xFF);
            const double value = in.Double("a leaf");
            if (!std::isfinite(value)) throw TFormatError("a leaf value that is not a number" + where);
            node->LeafScore = value;
        } else {
            node->IsLink = true;
        }
    }
}

} // namespace

void TBook::LoadFromBuffer(const uint8_t* data, size_t size)
{
    TBookReader in;
    in.Data = data;
    in.Size = size;
    LoadTree(in);
}

void TBook::LoadTree(TBookReader& in)
{
    // Built aside and swapped in only when whole: a bad file leaves the book as it was.
    TBook fresh(Name, BoardSize, BoardType, NegateFinal, nullptr);
    TBookBoard board;
    fresh.InitBoard(board);
    ReadList(fresh, in, fresh.Root, board, true);
    if (in.Pos != in.Size)
        throw TFormatError(std::to_string(in.Size - in.Pos) + " bytes after the end of the tree at byte " +
                           std::to_string(in.Pos));
    fresh.CreateLinks();
    Nodes.swap(fresh.Nodes);
    std::swap(Root, fresh.Root);
    Recompute();
}

void TBook::LoadFromFile()
{
    const fs::path folder = FolderPath();
    const fs::path file = FilePath();
    std::error_code ec;
    fs::create_directory(folder, ec); // fails without "books"; the book then stays empty
    if (!fs::exists(file, ec)) return;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error("The book file " + file.string() + " is not a file");
    std::ifstream f(file, std::ios::binary);
    if (!f) throw std::runtime_error("Cannot open the book file " + file.string() + ": " + std::strerror(errno));
    const uintmax_t size = fs::file_size(file, ec);
    if (ec) throw std::runtime_error("Cannot read the book file " + file.string() + ": " + ec.message());
    TBookReader in;
    in.Stream = &f;
    in.Size = size;
    try {
        LoadTree(in);
    } catch (const std::runtime_error& e) {
        if (f.bad()) throw std::runtime_error("Cannot read the book file " + file.string() + ": " + e.what());
        // A format error or a link without its target: either way the file is at fault.
        throw std::runtime_error("The book file " + file.string() + " is damaged: " + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error("The book file " + file.string() + " could not be loaded: " + e.what());
    }
}

void TBook::CreateLinks()
{
    TBookBoard board;
    InitBoard(board);
    CreateLinks(Root, board);
}

void TBook::CreateLinks(TNode* node, TBookBoard& board)
{
    if (node->IsLink) {
        TBookPath found;
        FindPosition(board, found);
        if (!found.Node) throw std::runtime_error(LinkNotFound);
        node->LinkSym = found.Sym;
        node->FirstChild = found.Node;
        return;
    }
    for (TNode* c = node->FirstChild; c; c = c->NextSibling) {
        if (!c->IsLink && !c->FirstChild) continue;
        TBookUndo undo;
        MakeMove(board, undo, c->Move);
        SwitchSide(board);
        CreateLinks(c, board);
        SwitchSide(board);
        UndoMove(board, undo);
    }
}

} // namespace kelvaris

/*
 * Reads and writes game files in a fixed binary layout: a 16-byte header, then one 68-byte record
 * per game holding tournament, players, black's discs, a theoretical score and 60 one-byte move
 * codes. ParseWthorGames checks each header field and the file length, then replays every game
 * through Replay so that an illegal move or a final count that disagrees with the record throws
 * TWthorError naming the file and game. ReadWthorFolder checks the name lists, picks the year
 * files by their names and joins their games in year order. WthorFileBytes writes the same layout
 * back.
 */
#include "Wthor.h"

#include "Othello8x8PatternEngine.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace kelvaris::trainer {

namespace fs = std::filesystem;

namespace {

constexpr int HeaderSize = 16;
constexpr int GameRecordSize = 68;

// Little-endian read of four bytes; the caller must have checked that at + 3 lies inside b.
uint32_t U32(const std::string& b, std::size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
// Little-endian, matching the byte order Put16 writes.
int U16(const std::string& b, std::size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
int U8(const std::string& b, std::size_t at) { return static_cast<uint8_t>(b[at]); }

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TWthorError("Cannot open " + file.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Appends v as two bytes, low byte first; bits above 16 are dropped.
void Put16(std::string& b, int v)
{
    b += static_cast<char>(v & 0xff);
    b += static_cast<char>((v >> 8) & 0xff);
}

// Replays moves from the start; throws a message (without the file) on an illegal one.
std::vector<TWthorPosition> Replay(const std::vector<int>& moves, bool& complete, int& black, int& white)
{
    // Black moves first, so side starts at 1 and b is the board of the side to move.
    uint64_t b = SquareBit8x8(45) | SquareBit8x8(54); // e4, d5
    uint64_t w = SquareBit8x8(44) | SquareBit8x8(55); // d4, e5
    int side = 1;
    std::vector<TWthorPosition> out;
    out.reserve(moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        uint64_t& own = side > 0 ? b : w;
        uint64_t& opp = side > 0 ? w : b;
        // A pass is not stored as a move, so i is stepped back and the same move code is tried for
        // the other side. If neither side can move while codes remain, the game has already ended.
        if (TOthello8x8PatternEngine::Mobility(own, opp) == 0) {
            // Not written in the file: the side without a move passes.
            if (TOthello8x8PatternEngine::Mobility(opp, own) == 0)
                throw TWthorError("move " + std::to_string(i + 1) + " comes after the end of the game");
            side = -side;
            --i;
            continue;
        }
        const uint64_t m = SquareBit8x8(moves[i]);
        if (!(TOthello8x8PatternEngine::Mobility(own, opp) & m))
            throw TWthorError("move " + std::to_string(i + 1) + " (" + std::to_string(moves[i]) + ") is not legal");
        // The position is stored before the move, seen from the mover: Own is the mover's discs
        // and Empties counts the empty squares before the move is played.
        TWthorPosition p;
        p.Board.Own[0] = own;
        p.Board.Opp[0] = opp;
        p.Side = side;
        p.Empties = 64 - __builtin_popcountll(own | opp);
        p.Move = moves[i];
        out.push_back(p);
        const uint64_t f = TOthello8x8PatternEngine::FlipsBitboard(moves[i], own, opp);
        own |= m | f;
        opp &= ~f;
        side = -side;
    }
    // A game is complete only if neither side can move after the last code. A game cut short keeps
    // its counts, and its recorded score is not checked.
    complete = TOthello8x8PatternEngine::Mobility(b, w) == 0 && TOthello8x8PatternEngine::Mobility(w, b) == 0;
    black = __builtin_popcountll(b);
    white = __builtin_popcountll(w);
    return out;
}

} // namespace

// The empty squares go to the winner, or are split on a draw. For example, 30 black and 20 white
// with 14 empty gives 44; 30 and 30 with 4 empty gives 32; 20 black and 30 white gives 20.
int WthorBlackScore(int black, int white)
{
    const int empty = 64 - black - white;
    return black > white ? black + empty : black == white ? black + empty / 2 : black;
}

std::vector<TWthorPosition> ReplayWthorGame(const TWthorGame& game, int* finalBlack, int* finalWhite)
{
    bool complete = false;
    int black = 0, white = 0;
    auto out = Replay(game.Moves, complete, black, white);
    if (finalBlack) *finalBlack = black;
    if (finalWhite) *finalWhite = white;
    return out;
}

TWthorFile ParseWthorGames(const std::string& bytes, const std::string& name)
{
    if (bytes.size() < HeaderSize) throw TWthorError(name + ": " + std::to_string(bytes.size()) + " bytes, no header");
    TWthorFile file;
    // Header layout as read here: the game count is at offset 4, the name count at 8 (must be 0 in
    // a games file), the year at 10, the board size at 12, the game type at 13 and the theoretical
    // depth at 14.
    const uint32_t count = U32(bytes, 4);
    file.Year = U16(bytes, 10);
    const int boardSize = U8(bytes, 12);
    file.TheoreticalDepth = U8(bytes, 14);
    if (boardSize != 8) throw TWthorError(name + ": board size " + std::to_string(boardSize) + ", not 8");
    if (U8(bytes, 13) != 0) throw TWthorError(name + ": game type " + std::to_string(U8(bytes, 13)) + ", not 0");
    if (U16(bytes, 8) != 0) throw TWthorError(name + ": a games file with a name count");
    if (file.TheoreticalDepth > 60) throw TWthorError(name + ": theoretical score at " + std::to_string(file.TheoreticalDepth) + " empties");
    // The length must match exactly. For example, 2 games need 16 + 2 * 68 = 152 bytes. Any other
    // length throws, so the later reads cannot run past the end.
    const uint64_t expected = HeaderSize + uint64_t(GameRecordSize) * count;
    if (bytes.size() != expected)
        throw TWthorError(name + ": " + std::to_string(bytes.size()) + " bytes, but " + std::to_string(count) +
                          " games need " + std::to_string(expected));
    file.Games.reserve(count);
    for (uint32_t g = 0; g < count; ++g) {
        const std::size_t at = HeaderSize + std::size_t(g) * GameRecordSize;
        const std::string where = name + ", game " + std::to_string(g + 1) + ": ";
        TWthorGame game;
        game.Year = file.Year;
        game.Index = static_cast<int>(g);
        game.Tournament = U16(bytes, at);
        game.BlackPlayer = U16(bytes, at + 2);
        game.WhitePlayer = U16(bytes, at + 4);
        game.BlackDiscs = U8(bytes, at + 6);
        game.Theoretical = U8(bytes, at + 7);
        if (game.BlackDiscs > 64) throw TWthorError(where + "black's discs " + std::to_string(game.BlackDiscs));
        if (game.Theoretical > 64) throw TWthorError(where + "theoretical score " + std::to_string(game.Theoretical));
        bool ended = false;
        // Move codes end at the first zero, and every slot after it must also be zero. Each
        // nonzero code must have a tens digit and a units digit from 1 to 8, so codes run from 11
        // to 88.
        for (int i = 0; i < 60; ++i) {
            const int m = U8(bytes, at + 8 + i);
            if (m == 0) {
                ended = true;
                continue;
            }
            if (ended) throw TWthorError(where + "move " + std::to_string(i + 1) + " after the end of the moves");
            if (m / 10 < 1 || m / 10 > 8 || m % 10 < 1 || m % 10 > 8)
                throw TWthorError(where + "move " + std::to_string(i + 1) + " has the code " + std::to_string(m));
            game.Moves.push_back(m);
        }
        int black = 0, white = 0;
        try {
            // Replay is run here only to check the game and set game.Complete; its positions are
            // discarded. Its message gets the file and game prefix added.
            Replay(game.Moves, game.Complete, black, white);
        } catch (const TWthorError& e) {
            throw TWthorError(where + e.what());
        }
        if (game.Complete && WthorBlackScore(black, white) != game.BlackDiscs)
            throw TWthorError(where + "recorded " + std::to_string(game.BlackDiscs) + " black discs, the replay ends with " +
                              std::to_string(WthorBlackScore(black, white)));
        file.Games.push_back(std::move(game));
    }
    return file;
}

TWthorFile ReadWthorGames(const fs::path& file)
{
    return ParseWthorGames(ReadAll(file), file.string());
}

std::vector<std::string> ReadWthorNames(const fs::path& file, int recordSize)
{
    const std::string bytes = ReadAll(file);
    const std::string name = file.string();
    if (bytes.size() < HeaderSize) throw TWthorError(name + ": " + std::to_string(bytes.size()) + " bytes, no header");
    // A name list stores its count at offset 8 and must have a game count of 0. Each record is
    // recordSize bytes, cut at its first NUL; a record with no NUL keeps all its bytes.
    const int count = U16(bytes, 8);
    if (U32(bytes, 4) != 0) throw TWthorError(name + ": a name list with a game count");
    const uint64_t expected = HeaderSize + uint64_t(recordSize) * count;
    if (bytes.size() != expected)
        throw TWthorError(name + ": " + std::to_string(bytes.size()) + " bytes, but " + std::to_string(count) +
                          " names need " + std::to_string(expected));
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string s = bytes.substr(HeaderSize + std::size_t(i) * recordSize, recordSize);
        s.resize(std::min(s.find('\0'), s.size()));
        names.push_back(s);
    }
    return names;
}

std::vector<TWthorGame> ReadWthorFolder(const fs::path& dir, int fromYear, int toYear)
{
    if (!fs::is_directory(dir)) throw TWthorError("No game folder " + dir.string());
    // The name lists are only read to check their length and header; the names are thrown away. A
    // malformed list stops the whole folder read.
    if (fs::exists(dir / "WTHOR.JOU")) ReadWthorNames(dir / "WTHOR.JOU", 20);
    if (fs::exists(dir / "WTHOR.TRN")) ReadWthorNames(dir / "WTHOR.TRN", 26);
    // File names are matched in full and without regard to case. The year in the name is used to
    // select and sort the file, and the bounds fromYear and toYear are inclusive.
    const std::regex pattern("WTH_([0-9]{4})\\.wtb", std::regex::icase);
    std::vector<std::pair<int, fs::path>> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::smatch m;
        const std::string leaf = e.path().filename().string();
        if (!std::regex_match(leaf, m, pattern)) continue;
        const int year = std::stoi(m[1]);
        if (year >= fromYear && year <= toYear) files.emplace_back(year, e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<TWthorGame> games;
    for (const auto& [year, path] : files) {
        TWthorFile f = ReadWthorGames(path);
        // The year stored in the header must match the year in the file name.
        if (f.Year != year)
            throw TWthorError(path.string() + ": holds the games of " + std::to_string(f.Year));
        for (auto& g : f.Games) games.push_back(std::move(g));
    }
    return games;
}

std::string WthorFileBytes(int year, const std::vector<TWthorGame>& games, int theoreticalDepth)
{
    std::string b;
    // The four leading header bytes are fixed values here; ParseWthorGames does not read them.
    b += static_cast<char>(20);
    b += static_cast<char>(26);
    b += static_cast<char>(1);
    b += static_cast<char>(1);
    const uint32_t n = static_cast<uint32_t>(games.size());
    // The game count is written little-endian at offset 4, followed by a name count of 0, the
    // year, board size 8, game type 0 and the depth, which is what ParseWthorGames requires.
    for (int i = 0; i < 4; ++i) b += static_cast<char>((n >> (8 * i)) & 0xff);
    Put16(b, 0);
    Put16(b, year);
    b += static_cast<char>(8);
    b += static_cast<char>(0);
    b += static_cast<char>(theoreticalDepth);
    b += static_cast<char>(0);
    for (const auto& g : games) {
        Put16(b, g.Tournament);
        Put16(b, g.BlackPlayer);
        Put16(b, g.WhitePlayer);
        b += static_cast<char>(g.BlackDiscs);
        b += static_cast<char>(g.Theoretical);
        // Games with fewer than 60 moves are padded with zeros, and moves past 60 are dropped.
        // Index and Complete are not stored; parsing derives them again.
        for (int i = 0; i < 60; ++i) b += static_cast<char>(i < static_cast<int>(g.Moves.size()) ? g.Moves[i] : 0);
    }
    return b;
}

} // namespace kelvaris::trainer

// A temporary data folder that the program can play in: copies of the
// databases, the built evaluation folders linked in, an empty books/
// folder, and the engines' message pump running Qt's events.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

#include "Book.h"
#include "EventPump.h"
#include "GameInfo.h"
#include "GameKinds.h"
#include "MainData_U.h"
#include "OthelloEngine.h"
#include "Patterns.h"
#include "Platform.h"
#include "TestData.h"

namespace kelvaris::test {

class TPlayDataDir : public TDataDir {
public:
    TPlayDataDir()
    {
        for (const TGameKind& kind : GameKinds()) {
            const QString name = kind.EvaluationName;
            const QString from = QDir(BuiltDataDir()).filePath(name);
            if (QFileInfo::exists(from)) QFile::link(from, File(name));
        }
        QDir(Path()).mkpath("books");
        SetMessagePump([] { QCoreApplication::processEvents(); });
    }
};

// The main game of one game kind on its shipped evaluation, with a book
// under books/ of the current directory.
struct TBookGame {
    std::shared_ptr<TEvaluation> Evaluation;
    std::unique_ptr<TOthelloEngine> Engine;
    TGameInfo Game;

    explicit TBookGame(const char* engineKey, const std::string& bookName, int depth, int solve)
    {
        const TGameKind& kind = GameKind(engineKey);
        Evaluation = CreateEvaluation(kind);
        Engine = CreateEngine(kind, "Main", 16, Evaluation);
        Game.SetEngine(Engine.get());
        Game.SetEngineOption(true);
        Game.NewGame();
        TFixedSearchInfo info;
        info.Depth = depth;
        info.SolveEmpties = solve;
        info.SelSolveCount = 0;
        Game.SetFixedSearch(info);
        const int size = BoardSizeOf(kind.BoardType);
        Game.Book = std::make_unique<TBook>(bookName, size, kind.BoardType, false, Engine.get());
        Game.Book->LoadFromFile();
    }
};

} // namespace kelvaris::test

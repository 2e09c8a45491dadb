-- Settings database "Kelvaris.qdb": the user's options row and the lists the
-- option menus are built from. The program writes only the USER_OPTIONS row.

CREATE TABLE ENGINES (
    ID          INTEGER PRIMARY KEY,
    NAME        VARCHAR(30) NOT NULL UNIQUE,   -- engine key: evaluation and engine classes
    FILENAME    VARCHAR(30) NOT NULL,          -- evaluation name (folder and files)
    BOARD_TYPE  INTEGER NOT NULL,              -- 8, 10 or 88
    ANTI        INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE SEARCH_DEFINITIONS (
    ID              INTEGER PRIMARY KEY,
    CAPTION_ID      INTEGER NOT NULL,          -- menu text in LANGUAGE_CAPTIONS
    USE_FIXED_DEPTH INTEGER NOT NULL,          -- 1 = fixed depths, else time control
    MIDDLE_DEPTH    INTEGER NOT NULL,          -- last depth of the midgame deepening
    SOLVE_DEPTH     INTEGER NOT NULL,          -- solve exactly at or below this many empties
    TIME_TO_USE     INTEGER NOT NULL           -- milliseconds per side and game
);

CREATE TABLE HASH_OPTIONS (
    ID          INTEGER PRIMARY KEY,
    NAME        VARCHAR(30) NOT NULL,          -- menu text, before localisation
    BIGNESS     DOUBLE NOT NULL,               -- entries as a power of two
    CAPTION_ID  INTEGER NOT NULL               -- menu text in LANGUAGE_CAPTIONS
);

CREATE TABLE BOOK_RANDOMNESS (
    ID          INTEGER PRIMARY KEY,
    CAPTION_ID  INTEGER NOT NULL,
    CAPTION     VARCHAR(50) NOT NULL,          -- fixed menu text, before localisation
    STONES      INTEGER NOT NULL               -- discs book choices may lose per game; 0 = none
);

CREATE TABLE ENGINE_BOOKS (
    ENGINE_ID  INTEGER NOT NULL REFERENCES ENGINES (ID),
    SEARCH_ID  INTEGER NOT NULL REFERENCES SEARCH_DEFINITIONS (ID),
    BOOK_NAME  VARCHAR(255) NOT NULL,          -- folder and file name under "books"
    PRIMARY KEY (ENGINE_ID, SEARCH_ID)
);

CREATE TABLE USER_OPTIONS (
    ID                  INTEGER PRIMARY KEY AUTOINCREMENT,
    LANGUAGE_ID         SMALLINT NOT NULL,     -- 1 English, 2 German, 3 Greek
    ENGINE_ID           SMALLINT NOT NULL REFERENCES ENGINES (ID),
    START_AS_BLACK      SMALLINT NOT NULL,     -- computer: 0 white, 1 black, 2 observes
    USE_BOOK            SMALLINT NOT NULL,
    HASH_ID             SMALLINT NOT NULL REFERENCES HASH_OPTIONS (ID),
    ANIMATION           SMALLINT NOT NULL,
    ANALYSE_MODE        SMALLINT NOT NULL,
    BOOK_RANDOMNESS_ID  SMALLINT NOT NULL REFERENCES BOOK_RANDOMNESS (ID),
    SHADOWS             SMALLINT NOT NULL,
    SKIN_ID             SMALLINT NOT NULL,     -- SKINS.ID in "Skins.qdb"
    SEARCH_ID           SMALLINT NOT NULL REFERENCES SEARCH_DEFINITIONS (ID),
    FORM_LEFT           SMALLINT NOT NULL,     -- all four 0: no bounds stored
    FORM_TOP            SMALLINT NOT NULL,
    FORM_WIDTH          SMALLINT NOT NULL,
    FORM_HEIGHT         SMALLINT NOT NULL,
    FORM_MAXIMIZED      SMALLINT NOT NULL,
    GAME_INFO_SHOWN     SMALLINT NOT NULL
);

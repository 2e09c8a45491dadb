-- Skin database "Skins.qdb": the program skins with their board pictures,
-- stones and flip animations. Read only. The rows are filled by the data
-- builder from the skin generator's output.

CREATE TABLE BOARD_SKINS (
    ID             INTEGER PRIMARY KEY,
    FILENAME       VARCHAR(255) NOT NULL,      -- the skin's folder name
    BOARD_8x8      BLOB NOT NULL,              -- JPEG pictures
    BOARD_10x10    BLOB NOT NULL,
    BOARD_OCTAGON  BLOB NOT NULL
);

CREATE TABLE ANIMATIONS (
    ID            INTEGER NOT NULL,
    COUNTER       INTEGER NOT NULL,            -- frame order: first white, last black
    IMAGE         BLOB NOT NULL,               -- PNG pictures with alpha
    SHADOW_IMAGE  BLOB,
    PRIMARY KEY (ID, COUNTER)
);

CREATE TABLE STONES (
    ID            INTEGER PRIMARY KEY,
    ANIMATION     INTEGER NOT NULL,            -- 1 = the skin has a flip animation
    SHADOWS       INTEGER NOT NULL,            -- 1 = the frames have shadows
    ANIMATION_ID  INTEGER NOT NULL,            -- ANIMATIONS.ID
    WHITE         BLOB NOT NULL,               -- PNG pictures with alpha
    BLACK         BLOB NOT NULL,
    WHITE_SHADOW  BLOB,
    BLACK_SHADOW  BLOB
);

CREATE TABLE SKINS (
    ID             INTEGER PRIMARY KEY,
    NAME           VARCHAR(30) NOT NULL,       -- the skin menu's text
    BOARD_SKIN_ID  INTEGER NOT NULL REFERENCES BOARD_SKINS (ID),
    STONES_ID      INTEGER NOT NULL REFERENCES STONES (ID),
    SKIN           BLOB NOT NULL,              -- style sheet, zlib with a 4-byte length
    FACTOR         INTEGER NOT NULL            -- stone size in percent of a square
);

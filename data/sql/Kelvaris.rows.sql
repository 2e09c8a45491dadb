-- Rows of "Kelvaris.qdb". Ids of ENGINES are fixed: the game-kind commands
-- select 1 Talsen, 2 Morvik, 3 10x10 and 4 octagon by id, and the engine key
-- in NAME picks the evaluation and engine classes.

INSERT INTO ENGINES (ID, NAME, FILENAME, BOARD_TYPE, ANTI) VALUES
    (1, 'TALSEN', 'Talsen', 8, 0),
    (2, 'MORVIK', 'Morvik', 8, 0),
    (3, 'BRENK_10x10', 'Bot10x10', 10, 0),
    (4, 'BRENK_OCTAGON', 'Bot8x8Oct', 88, 0);

-- Search levels, quick to strong. Fixed levels search to MIDDLE_DEPTH plies and
-- solve exactly from SOLVE_DEPTH empty squares on; on the 10x10 and octagonal
-- boards the strongest levels take minutes per move near the end. Timed levels
-- give each side TIME_TO_USE milliseconds for the whole game; their depths are
-- not used. CAPTION_ID is the menu text.
INSERT INTO SEARCH_DEFINITIONS (ID, CAPTION_ID, USE_FIXED_DEPTH, MIDDLE_DEPTH, SOLVE_DEPTH, TIME_TO_USE) VALUES
    (1, 100, 1, 1, 6, 0),
    (2, 101, 1, 2, 8, 0),
    (3, 102, 1, 4, 10, 0),
    (4, 103, 1, 6, 12, 0),
    (5, 104, 1, 8, 14, 0),
    (6, 105, 1, 10, 16, 0),
    (7, 106, 1, 12, 18, 0),
    (8, 107, 1, 14, 20, 0),
    (9, 110, 0, 0, 0, 60000),
    (10, 111, 0, 0, 0, 180000),
    (11, 112, 0, 0, 0, 300000),
    (12, 113, 0, 0, 0, 600000),
    (13, 114, 0, 0, 0, 1200000),
    (14, 115, 0, 0, 0, 1800000);

-- Main engine's transposition table: 2^16 to 2^24 entries of 17 bytes.
-- CAPTION_ID is the menu text in the user's language.
INSERT INTO HASH_OPTIONS (ID, NAME, BIGNESS, CAPTION_ID) VALUES
    (1, '64 K entries (1 MB)', 16, 130),
    (2, '128 K entries (2 MB)', 17, 131),
    (3, '256 K entries (4 MB)', 18, 132),
    (4, '512 K entries (8 MB)', 19, 133),
    (5, '1 M entries (17 MB)', 20, 134),
    (6, '2 M entries (34 MB)', 21, 135),
    (7, '4 M entries (68 MB)', 22, 136),
    (8, '8 M entries (136 MB)', 23, 137),
    (9, '16 M entries (272 MB)', 24, 138);

-- How many discs the book's random choices may give away in one game.
INSERT INTO BOOK_RANDOMNESS (ID, CAPTION_ID, CAPTION, STONES) VALUES
    (1, 120, 'None', 0),
    (2, 121, 'Little (up to 2 discs per game)', 2),
    (3, 122, 'Some (up to 4 discs per game)', 4),
    (4, 123, 'Much (up to 8 discs per game)', 8);

-- One opening book per game kind for the quick levels and one for the strong
-- ones, so that a book learned with shallow searches does not feed the
-- strong levels. Plain names: each becomes books/<name>/<name>.boo.
INSERT INTO ENGINE_BOOKS (ENGINE_ID, SEARCH_ID, BOOK_NAME) VALUES
    (1, 1, 'Talsen_Quick'),
    (1, 2, 'Talsen_Quick'),
    (1, 3, 'Talsen_Quick'),
    (1, 4, 'Talsen_Quick'),
    (1, 5, 'Talsen_Strong'),
    (1, 6, 'Talsen_Strong'),
    (1, 7, 'Talsen_Strong'),
    (1, 8, 'Talsen_Strong'),
    (1, 9, 'Talsen_Quick'),
    (1, 10, 'Talsen_Quick'),
    (1, 11, 'Talsen_Strong'),
    (1, 12, 'Talsen_Strong'),
    (1, 13, 'Talsen_Strong'),
    (1, 14, 'Talsen_Strong'),
    (2, 1, 'Morvik_Quick'),
    (2, 2, 'Morvik_Quick'),
    (2, 3, 'Morvik_Quick'),
    (2, 4, 'Morvik_Quick'),
    (2, 5, 'Morvik_Strong'),
    (2, 6, 'Morvik_Strong'),
    (2, 7, 'Morvik_Strong'),
    (2, 8, 'Morvik_Strong'),
    (2, 9, 'Morvik_Quick'),
    (2, 10, 'Morvik_Quick'),
    (2, 11, 'Morvik_Strong'),
    (2, 12, 'Morvik_Strong'),
    (2, 13, 'Morvik_Strong'),
    (2, 14, 'Morvik_Strong'),
    (3, 1, '10x10_Quick'),
    (3, 2, '10x10_Quick'),
    (3, 3, '10x10_Quick'),
    (3, 4, '10x10_Quick'),
    (3, 5, '10x10_Strong'),
    (3, 6, '10x10_Strong'),
    (3, 7, '10x10_Strong'),
    (3, 8, '10x10_Strong'),
    (3, 9, '10x10_Quick'),
    (3, 10, '10x10_Quick'),
    (3, 11, '10x10_Strong'),
    (3, 12, '10x10_Strong'),
    (3, 13, '10x10_Strong'),
    (3, 14, '10x10_Strong'),
    (4, 1, 'Octagon_Quick'),
    (4, 2, 'Octagon_Quick'),
    (4, 3, 'Octagon_Quick'),
    (4, 4, 'Octagon_Quick'),
    (4, 5, 'Octagon_Strong'),
    (4, 6, 'Octagon_Strong'),
    (4, 7, 'Octagon_Strong'),
    (4, 8, 'Octagon_Strong'),
    (4, 9, 'Octagon_Quick'),
    (4, 10, 'Octagon_Quick'),
    (4, 11, 'Octagon_Strong'),
    (4, 12, 'Octagon_Strong'),
    (4, 13, 'Octagon_Strong'),
    (4, 14, 'Octagon_Strong');

-- USER_OPTIONS stays empty here: the data builder writes the user's options
-- at the first start from the program's shipped values (SettingRules in
-- app/data/DataRules.h), which the program also takes in place of a stored
-- value it cannot use.

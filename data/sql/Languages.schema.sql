-- Language database "Languages.qdb": every caption of the program, one row
-- per caption id and language (1 English, 2 German, 3 Greek). Read only.

CREATE TABLE LANGUAGE_CAPTIONS (
    ID           INTEGER NOT NULL,
    LANGUAGE_ID  INTEGER NOT NULL,
    CAPTION      VARCHAR(50) NOT NULL,         -- UTF-8, at most 50 characters
    PRIMARY KEY (ID, LANGUAGE_ID)
);

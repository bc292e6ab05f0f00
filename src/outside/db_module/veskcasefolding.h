#pragma once

#include "vesk_db_module_export.h"

#include <QVector>

struct sqlite3;

namespace VeskDatabase {

// The case folding that history search compares texts by: every character replaced by its
// simple case fold (one character for one), so that upper and lower case are one in every
// alphabet, where SQLite's LIKE folds ASCII letters only. The connections' SQL functions
// apply it; the search's index queries ask it which characters a letter stands for.
class VESK_DB_MODULE_EXPORT VeskCaseFolding
{
public:
    static uint fold(uint code);
    // Every character whose fold is that of code: the fold first, then the others in
    // ascending order (code alone when no other character shares its fold).
    static QVector<uint> variants(uint code);
    // Every character that shares its fold with another, in ascending order.
    static QVector<uint> charactersWithVariants();

    // Makes the SQL functions on the connection; false when SQLite refuses them:
    // casefold(text), the text folded, and foldedlike(pattern, text), which is
    // casefold(text) LIKE casefold(pattern) read straight from the unfolded texts: no
    // copy of the text is made.
    static bool install(sqlite3 *db);
};

} // namespace VeskDatabase

// The engine's one error code type: every operation that can fail without a richer result record
// returns an `Error`, and `error_name` gives the stable name used in logs and tests.
#pragma once

namespace engine {

#define VELMORA_ERROR_LIST(X)                                    \
    X(OK, "No error.")                                           \
    X(FAILED, "The operation failed.")                           \
    X(ERR_UNAVAILABLE, "This is not available.")                 \
    X(ERR_UNCONFIGURED, "This is not set up.")                   \
    X(ERR_UNAUTHORIZED, "Not allowed.")                          \
    X(ERR_PARAMETER_RANGE_ERROR, "A value is out of range.")     \
    X(ERR_OUT_OF_MEMORY, "Out of memory.")                       \
    X(ERR_FILE_NOT_FOUND, "The file was not found.")             \
    X(ERR_FILE_BAD_PATH, "The file path is not valid.")          \
    X(ERR_FILE_NO_PERMISSION, "No permission to use the file.")  \
    X(ERR_FILE_ALREADY_IN_USE, "The file is in use.")            \
    X(ERR_FILE_CANT_OPEN, "The file could not be opened.")       \
    X(ERR_FILE_CANT_WRITE, "The file could not be written.")     \
    X(ERR_FILE_CANT_READ, "The file could not be read.")         \
    X(ERR_FILE_UNRECOGNIZED, "The file type is not recognised.") \
    X(ERR_FILE_CORRUPT, "The file is damaged.")                  \
    X(ERR_FILE_EOF, "The file ended too early.")                 \
    X(ERR_CANT_OPEN, "It could not be opened.")                  \
    X(ERR_CANT_CREATE, "It could not be created.")               \
    X(ERR_ALREADY_IN_USE, "It is already in use.")               \
    X(ERR_LOCKED, "It is locked.")                               \
    X(ERR_TIMEOUT, "The operation timed out.")                   \
    X(ERR_CANT_CONNECT, "The connection could not be made.")     \
    X(ERR_CANT_RESOLVE, "The address could not be resolved.")    \
    X(ERR_CONNECTION_ERROR, "The connection failed.")            \
    X(ERR_INVALID_DATA, "The data is not valid.")                \
    X(ERR_INVALID_PARAMETER, "A parameter is not valid.")        \
    X(ERR_ALREADY_EXISTS, "It already exists.")                  \
    X(ERR_DOES_NOT_EXIST, "It does not exist.")                  \
    X(ERR_METHOD_NOT_FOUND, "The method was not found.")         \
    X(ERR_PARSE_ERROR, "The text could not be parsed.")          \
    X(ERR_BUSY, "Busy; try again later.")                        \
    X(ERR_SKIP, "Skipped.")

// Plain (unscoped) so code reads `engine::OK` and `engine::ERR_BUSY`.
enum Error : int {
#define VELMORA_ERROR_ENUM(name, text) name,
    VELMORA_ERROR_LIST(VELMORA_ERROR_ENUM)
#undef VELMORA_ERROR_ENUM
        ERR_MAX
};

// "OK", "ERR_BUSY", ...; "ERR_UNKNOWN" for a value outside the enum.
const char *error_name(Error error);

// A short English sentence for users (pass it through tr() where it is shown).
const char *error_text(Error error);

}  // namespace engine

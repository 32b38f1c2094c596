#pragma once
// The one error type of the project file, its JSON coding and the autosave
// records' coding. Thrown by ProjectFile::save/load and orv::json::decode/encode.
#include <stdexcept>
#include <string>

namespace orv {

class ProjectFileError : public std::runtime_error {
public:
    enum class Code {
        fileRead,     // the file is missing or cannot be read
        corruptFile,  // well-formed, but not a project of this application (foreign tag)
        decoding,     // malformed JSON or a value of the wrong shape; the message names the key path
        encoding,     // a value cannot be written (a number that is not finite, text that is not UTF-8)
        fileWrite,    // the file cannot be written; any previous file is unchanged
    };

    ProjectFileError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace orv

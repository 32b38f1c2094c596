#pragma once
// A temporary file made exclusively beside its final path and moved over it
// once complete; removed when dropped uncommitted. Internal to platform/media.
#include <string>

namespace orv::media::detail {

class TempFile {
public:
    // Creates "<dir>/.<name>.XXXXXX" with O_EXCL. Throws MediaError::write.
    static TempFile beside(const std::string& finalPath);

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&&) = delete;
    TempFile(const TempFile&) = delete;
    ~TempFile();

    const std::string& path() const { return path_; }
    // Renames the file to finalPath (replacing it). Throws MediaError::write.
    void commit(const std::string& finalPath);

private:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
    bool committed_ = false;
};

}  // namespace orv::media::detail

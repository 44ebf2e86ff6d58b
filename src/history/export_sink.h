#pragma once
// Where an export's text goes as it is made. A year of one vehicle is hundreds of megabytes of
// GPX: written through a FileSink it passes through a small buffer instead of sitting whole in
// memory, and memory the process has never touched (slow to fault in) is not needed for it.
#include <string>
#include <string_view>

namespace serwer {

class ExportSink {
public:
    virtual ~ExportSink() = default;
    virtual void Write(std::string_view text) = 0;
};

// The whole text in memory, for callers that want it as a string.
class StringSink final : public ExportSink {
public:
    void Write(std::string_view text) override { text_ += text; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
};

// Buffered writes into a file that must already exist (a replacement's temporary file). Throws
// SerwerError "Nie można zapisać pliku <shown name> : <reason>" when the system refuses.
class FileSink final : public ExportSink {
public:
    FileSink(const std::string& path, std::string shownName);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::string_view text) override;
    // Writes what is buffered and closes the file; an error of the system is thrown here.
    void Finish();

private:
    void Flush();
    [[noreturn]] void Fail(int error) const;

    std::string shownName_;
    int fd_ = -1;
    std::string buffer_;
};

}  // namespace serwer

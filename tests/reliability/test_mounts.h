#pragma once
// File systems that fail on purpose: a small tmpfs that fills up or is switched read-only.
// The mounts live in a mount namespace of this process alone, so whatever happens to the test
// the machine keeps none of them. They need root (CAP_SYS_ADMIN); without it a test is skipped.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace serwer::test {

// Moves this process (its calling thread, and the threads it starts afterwards) into a mount
// namespace of its own. Call it before any server thread is started. Empty when it worked,
// otherwise why not.
inline std::string EnterPrivateMountNamespace() {
    static const std::string result = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0) {
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        }
        // Mounts made below must not travel back to the namespace we came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("making / private: ") + std::strerror(errno);
        }
        return {};
    }();
    return result;
}

// One mount at `target`, taken away when the object goes.
class TestMount {
public:
    // A tmpfs of `bytes` at `target`; nullptr with `error` set when it cannot be mounted.
    static std::unique_ptr<TestMount> Tmpfs(const std::filesystem::path& target, std::size_t bytes,
                                            std::string& error) {
        error = EnterPrivateMountNamespace();
        if (!error.empty()) {
            return nullptr;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error = std::string("mount -t tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<TestMount>(new TestMount(target));
    }

    ~TestMount() { ::umount2(target_.c_str(), MNT_DETACH); }
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    // Root writes a read-only mount no more than anyone else.
    bool SetReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, target_.c_str(), nullptr, flags, nullptr) == 0;
    }

    // Bytes still free for an ordinary file.
    std::size_t FreeBytes() const {
        struct statvfs info {};
        ::statvfs(target_.c_str(), &info);
        return std::size_t(info.f_bavail) * info.f_frsize;
    }

    // Writes a filler file until at most `leave` bytes are free (0: until the disk is full).
    void Fill(std::size_t leave = 0) {
        std::ofstream filler(target_ / ("filler" + std::to_string(fillers_++)), std::ios::binary);
        const std::string block(4096, '\0');
        while (FreeBytes() > leave && filler.write(block.data(), block.size())) {
            filler.flush();
        }
    }
    // Removes every filler file.
    void Empty() {
        for (int i = 0; i < fillers_; ++i) {
            std::filesystem::remove(target_ / ("filler" + std::to_string(i)));
        }
        fillers_ = 0;
    }

private:
    explicit TestMount(std::filesystem::path target) : target_(std::move(target)) {}

    std::filesystem::path target_;
    int fillers_ = 0;
};

}  // namespace serwer::test

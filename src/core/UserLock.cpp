#include "UserLock.h"

#include "UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The lock files this process holds, by file identity, each with one descriptor that carries the
// lock and the number of UserLock objects that share it. A lock belongs to the open file, not to
// the process: a second descriptor of the same file would be refused by the first one's lock, and
// closing it would not drop that lock.
struct Registry
{
    struct Entry
    {
        int fd;
        int users;
    };
    std::mutex mutex;
    std::map<std::pair<quint64, quint64>, Entry> held;
};

// Neither is ever destroyed: the system drops the locks when the process ends, and a lock that
// would be released during the exit must not find the registry gone.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

std::unique_ptr<UserLock>& sessionLock()
{
    static auto* lock = new std::unique_ptr<UserLock>;
    return *lock;
}

int openLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // Not inherited: the updater started by this process must not keep the lock once it ends.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC); // a lock needs no write access
    return fd;
}

} // namespace

UserLock::UserLock(const QString& folder, const QString& user)
{
    const int fd = openLockFile(UserLockFile(folder, user));
    struct stat info
    {
    };
    if (fd < 0)
        return;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    m_device = static_cast<quint64>(info.st_dev);
    m_inode = static_cast<quint64>(info.st_ino);

    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    const auto found = reg.held.find({m_device, m_inode});
    if (found != reg.held.end()) {
        ++found->second.users;
        ::close(fd);
        m_state = State::Held;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        reg.held.emplace(std::make_pair(m_device, m_inode), Registry::Entry{fd, 1});
        m_state = State::Held;
        return;
    }
    m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(fd);
}

UserLock UserLock::ofDatabase(const QString& databasePath)
{
    const QFileInfo file(databasePath);
    return UserLock(file.absolutePath(), file.completeBaseName());
}

UserLock::~UserLock()
{
    if (m_state != State::Held)
        return;
    Registry& reg = registry();
    std::lock_guard<std::mutex> guard(reg.mutex);
    const auto found = reg.held.find({m_device, m_inode});
    if (found == reg.held.end() || --found->second.users > 0)
        return;
    ::close(found->second.fd); // drops the lock
    reg.held.erase(found);
}

UserLock::State UserLock::signIn(const QString& folder, const QString& user)
{
    auto lock = std::make_unique<UserLock>(folder, user);
    const State state = lock->state();
    // The new lock is taken before the old one goes: signing in again as the same user never
    // leaves a moment without it.
    sessionLock() = state == State::Held ? std::move(lock) : nullptr;
    return state;
}

void UserLock::signOut()
{
    sessionLock().reset();
}

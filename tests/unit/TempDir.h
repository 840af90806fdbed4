#pragma once

// A fresh folder under /tmp (or another parent, such as /dev/shm) for one test, removed with
// everything in it when the test ends. It is open to every user (0755), so that a test may drop
// its privileges and still reach the files inside.

#include <QByteArray>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

class CTempDir
{
public:
    explicit CTempDir(const char* parent = "/tmp")
    {
        QByteArray pattern = QByteArray(parent) + "/tolvane-test-XXXXXX";
        if (!::mkdtemp(pattern.data()) || ::chmod(pattern.constData(), 0755) != 0)
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path.constData(), ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const QByteArray& Path() const { return m_path; }
    QByteArray File(const QByteArray& name) const { return m_path + '/' + name; }

private:
    QByteArray m_path;
};

// Collects the lines reported through r7f_log while it lives, in order, with their
// levels; the default output (standard output) comes back when it goes.
#ifndef QB_TEST_LOG_CAPTURE_H
#define QB_TEST_LOG_CAPTURE_H

#include "r7f/log.h"

#include <mutex>
#include <string>
#include <vector>

struct QbLogCapture
{
    std::mutex lock;
    std::vector<std::string> lines;
    std::vector<int> levels;

    QbLogCapture() { r7f_set_log_callback(receive, this); }
    ~QbLogCapture() { r7f_set_log_callback(nullptr, nullptr); }
    QbLogCapture(const QbLogCapture &) = delete;
    QbLogCapture &operator=(const QbLogCapture &) = delete;

    static void receive(int level, const char *text, void *data)
    {
        QbLogCapture *capture = static_cast<QbLogCapture *>(data);
        std::lock_guard<std::mutex> hold(capture->lock);
        capture->lines.push_back(text);
        capture->levels.push_back(level);
    }
};

#endif

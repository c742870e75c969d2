#pragma once

#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop (tests only). Unlike QCoro::waitFor, an exception
// of the task is thrown again here instead of leaving the loop running forever.
namespace tarnwick::test {
namespace detail {

template<typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                      QEventLoop &loop)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> collectVoid(QCoro::Task<> task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template<typename T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    detail::collect(std::move(task), result, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    detail::collectVoid(std::move(task), error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

} // namespace tarnwick::test

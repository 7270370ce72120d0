#pragma once
// The logging convention of the whole system: obtain the logger, ask whether
// the level is enabled, and only then format the text.
//
//   JOX_LOG(JOX::LogLevel::Error, "JOX::DFUAgent::upgrade: " << reason);
//   JOX_LOG_CHANNEL(JOX::LogChannel::Discovery, JOX::LogLevel::Debug, "...");

#include <core/logger/default_logger.h>
#include <core/logger/log_gate.h>
#include <core/logger/log_levels.h>
#include <core/logger/log_text_stream.h>
#include <core/logger/logger_factory_jox.h>
#include <core/logger/logger_jox.h>

#include <sstream> // callers have long relied on it through this header

// A line shows only the file-name part of its source path: where the
// compiler gives it, the call's site does not search the path for it.
#ifdef __FILE_NAME__
#define JOX_LOG_SOURCE_FILE __FILE_NAME__
#else
#define JOX_LOG_SOURCE_FILE __FILE__
#endif

/// Logs when `confirmed` (the caller knows the level is enabled) or the
/// logger's own check lets `level` through.
#define JOX_LOG_TO_CONFIRMED(loggerExpr, level, confirmed, streamExpr)                                   \
    do {                                                                                                \
        ::JOX::DefaultLogger* joxLogger_ = (loggerExpr);                                                \
        const int joxLevel_ = (level);                                                                  \
        const bool joxConfirmed_ = (confirmed);                                                         \
        if (joxLogger_ != nullptr && (joxConfirmed_ || joxLogger_->isEnabled(joxLevel_))) {            \
            ::JOX::LogText joxText_;                                                                    \
            joxText_.stream() << streamExpr;                                                            \
            if (joxConfirmed_) {                                                                        \
                static constexpr ::JOX::LogSite joxSite_(JOX_LOG_SOURCE_FILE, __LINE__);                \
                joxLogger_->logEnabled(joxLevel_, joxSite_, joxText_.text());                           \
            } else {                                                                                    \
                const int joxLine_ = __LINE__;                                                          \
                joxLogger_->log(joxLevel_, joxLine_, JOX_LOG_SOURCE_FILE, joxText_.text());             \
            }                                                                                           \
        }                                                                                               \
    } while (0)

#define JOX_LOG_TO(loggerExpr, level, streamExpr) JOX_LOG_TO_CONFIRMED(loggerExpr, level, false, streamExpr)

/// `JOX_LOG_TO` behind the gate word of a well-known logger
/// (<core/logger/log_gate.h>): a disabled level stops at one load, and an
/// enabled one that the word confirms is not asked again.
#define JOX_LOG_GATED(gateWord, loggerExpr, level, streamExpr)                                    \
    do {                                                                                         \
        const int joxGatedLevel_ = (level);                                                      \
        const std::uint32_t joxGate_ = (gateWord);                                               \
        if (::JOX::detail::logGateMayPass(joxGate_, joxGatedLevel_))                             \
            JOX_LOG_TO_CONFIRMED(loggerExpr, joxGatedLevel_,                                     \
                                 ::JOX::detail::logGateConfirms(joxGate_, joxGatedLevel_), streamExpr); \
    } while (0)

/// Logs through the default logger.
#define JOX_LOG(level, streamExpr) \
    JOX_LOG_GATED(::JOX::detail::defaultLogGateWord(), ::JOX::LoggerJOX::getInstance(), level, streamExpr)

/// Logs through a channel of the logger factory.
#define JOX_LOG_CHANNEL(channel, level, streamExpr)                                                         \
    do {                                                                                                    \
        const int joxChannel_ = (channel);                                                                  \
        JOX_LOG_GATED(::JOX::detail::channelLogGateWord(joxChannel_),                                       \
                      ::JOX::LoggerFactoryJOX::getInstance()->getLogger(joxChannel_), level, streamExpr);   \
    } while (0)

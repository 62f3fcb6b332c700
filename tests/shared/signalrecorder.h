// Copyright (C) 2026 The Vellix developers
// SPDX-License-Identifier: BSD-3-Clause

#ifndef SIGNALRECORDER_H
#define SIGNALRECORDER_H

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qmetaobject.h>
#include <QtCore/qmutex.h>
#include <QtCore/qobject.h>
#include <QtCore/qstringlist.h>
#include <QtCore/qvariant.h>

// Logs every signal of one object in emission order, with copies of the arguments.
// Deliberately without Q_OBJECT: each signal of the target is connected to a
// dynamic slot index past QObject's methods, and qt_metacall() receives them.
class SignalRecorder : public QObject
{
public:
    enum SignalFilter {
        AllSignals,         // including destroyed() and objectNameChanged()
        SkipQObjectSignals  // only the signals declared below QObject
    };

    struct Record
    {
        QByteArray name;
        QVariantList args;
    };

    explicit SignalRecorder(QObject *target, QObject *parent = nullptr);
    SignalRecorder(QObject *target, SignalFilter filter, QObject *parent = nullptr);
    ~SignalRecorder() override;

    QList<Record> records() const;
    QStringList names() const;
    // "name(arg1,arg2)"; enum arguments of registered Q_ENUM/Q_FLAG types by key name
    QStringList formatted() const;
    int count() const;
    void clear();

    // Spins the event loop until a signal of that name has been recorded since the
    // last clear(), or the timeout passes. Safe when the target emits from another thread.
    // The default is far longer than anything takes under the sanitizers on a busy machine:
    // a wait that succeeds ends when the signal comes.
    bool waitFor(const QByteArray &signalName, int timeoutMs = 60000);

    static QString formatArgument(const QVariant &value);

    int qt_metacall(QMetaObject::Call call, int id, void **args) override;

private:
    struct Waiter;

    void record(int index, void **args);
    bool containsLocked(const QByteArray &name) const;

    QList<QMetaMethod> m_signals;
    mutable QMutex m_mutex;
    QList<Record> m_records;
    Waiter *m_waiter = nullptr;
};

#endif // SIGNALRECORDER_H

#pragma once

#include <QDateTime>
#include <QString>

namespace ravo {

// Who is logged in, for which company, on which PC, with which limits: one per process, filled by the
// program's start-up and read by every window.
struct SessionContext
{
    QString user_id;
    QString db_password;
    QString user_name;
    QString user_level;
    QString sa_yn;
    QString mail_box_yn;
    int max_login_cnt = 1;
    QString bran_comp;
    QString bran_name;
    QString comp_type;
    QString trade_type;
    QString store_type;
    QString pc_name;
    QString system_title;
    int log_id = 0;
    QString log_db = QStringLiteral("DBS");
    QString work_dir = QStringLiteral("C:\\ravo\\ravopc\\");
    QString net_selector;
    QDateTime last_click_time;
    QDateTime start_time_local;
    int lock_expiry_sec = 360;
    int stop_sec = 3600;
    int main_max_in = 10;
    int vip_max_in = 20;
    int oe_max_in = 10;
    int ap_max_in = 5;
    int msg_sec = -1; // not loaded yet; 0 in the table means 30
    QString help_open;
    QString force_refresh;

    static SessionContext &current();
    // Back to the values a process starts with (tests run several sessions in one process).
    void reset();

    // Many sessions in one process, each worked on by one thread at a time (the load simulator):
    // while an override lives, current() on its thread is the given context. The programs never
    // install one, so their one context per process stays as it was.
    class ThreadOverride
    {
    public:
        explicit ThreadOverride(SessionContext &context);
        ~ThreadOverride();
        ThreadOverride(const ThreadOverride &) = delete;
        ThreadOverride &operator=(const ThreadOverride &) = delete;

    private:
        SessionContext *m_previous;
    };
};

} // namespace ravo

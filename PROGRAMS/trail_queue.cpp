// Each slug's trail: a ring of the positions at which it was drawn, slots 1
// to QUEUELENGTH. The ring keeps no count; equal head and tail read as full,
// which the calling order (draw first, then erase before every draw) keeps true.
#include "PROGRAMS/demo.h"
#include "PROGRAMS/slugs.h"

void ADDQUEUE(std::int16_t I, std::int16_t PX, std::int16_t PY) {
    BALLREC& BALL = BALLS[I];
    BALL.QUEUE[BALL.QUEUEHEAD] = XYREC{PX, PY};
    BALL.QUEUEHEAD = WRAP16(BALL.QUEUEHEAD + 1);
    if (BALL.QUEUEHEAD > QUEUELENGTH) BALL.QUEUEHEAD = 1;
}

bool TAKEFROMQUEUE(std::int16_t I, std::int16_t& PX, std::int16_t& PY) {
    BALLREC& BALL = BALLS[I];
    const bool FULL = BALL.QUEUEHEAD == BALL.QUEUETAIL;
    if (!FULL) return false;
    PX = BALL.QUEUE[BALL.QUEUETAIL].X;
    PY = BALL.QUEUE[BALL.QUEUETAIL].Y;
    BALL.QUEUETAIL = WRAP16(BALL.QUEUETAIL + 1);
    if (BALL.QUEUETAIL > QUEUELENGTH) BALL.QUEUETAIL = 1;
    return true;
}

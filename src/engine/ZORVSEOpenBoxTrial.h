// The trial kept for a first box with no ring on any side: a box over the
// whole picture, or one that stops short of every edge by less than the ring's
// width. Its colour models learn the background from the band inside the
// box's edges alone, so the data term is weak wherever the band's colours
// also occur inside, and the trial of the highest smoothness weight can hardly
// pay for any outline: it often keeps nearly the whole box. That result also
// passes the choice among the trials, which prefers a result reaching every
// border of the region. What a trial keeps beyond a smaller trial has no
// background evidence against it but the smoothness weight, so of the trials
// that kept an object the smallest one is taken. Measured with a box over
// the whole picture on each of the 267 photos of the six accuracy folders:
// mean error 45.2 % with the trial chosen by areas, 38.0 % with the smallest
// (the best trial per photo 37.1 %); 72 photos better by more than half a
// point, 9 worse. On the eight box sets only the pets' loose boxes over the
// whole picture change, all for the better (8.46 -> 8.36 %).
#pragma once

// Trials whose kept area is below this hold no object to speak of (the
// choice among the trials trusts no smaller area either).
constexpr int kOpenBoxLeastArea = 100;

// The trial to keep among `count` trials with the given kept areas (after the
// choice among them kept `chosen`): the one of the smallest area of at least
// kOpenBoxLeastArea, the earliest on a tie; `chosen` when none has that much.
int openBoxTrial(const int* areas, int count, int chosen);

/*
 * Sets up SGP4/SDP4 once per element set and evaluates it at any offset from epoch. The
 * constructor recovers the Brouwer mean motion and semi-major axis, the J2/J4 secular rates and,
 * through InitDrag, the drag coefficients; deep-space orbits also get their lunar-solar and
 * resonance terms. Propagate applies the secular and drag terms, adds the deep-space secular and
 * periodic terms when the period is 225 minutes or more, and hands the elements to Position.
 * Position adds the long-period terms, solves Kepler's equation and applies the short-period
 * corrections. Only the constructor and InitDrag write members, so Propagate just reads them.
 */
#include "orbit/Sgp4.h"

#include <cmath>

namespace velmira {

using namespace sgp4detail;

namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kTwoThirds = 2.0 / 3.0;
// Guards the division by 1 + cos(i) of retrograde equatorial orbits.
constexpr double kSmall = 1.5e-12;

// The long-period coefficient of the mean longitude from J3 (it divides by 1 + cos i).
double LongPeriodL(double sini, double cosi) {
    // Near an inclination of 180 degrees, 1 + cos i approaches zero. Any magnitude at or below
    // kSmall is replaced by kSmall, so the coefficient grows large but stays finite.
    const double den = std::abs(cosi + 1) > kSmall ? 1 + cosi : kSmall;
    return -0.25 * kJ3OverJ2 * sini * (3 + 5 * cosi) / den;
}

// Solves Kepler's equation in its equinoctial form for u = E + omega; returns E + omega.
double SolveKepler(double u, double axnl, double aynl) {
    double eo1 = u;
    double step = 1;
    // Newton's method, starting from E + omega = u; it stops after 10 steps or once a step falls
    // below 1e-12 rad.
    for (int i = 0; i < 10 && std::abs(step) >= 1e-12; ++i) {
        const double s = std::sin(eo1);
        const double c = std::cos(eo1);
        // Newton step: the residual of the equinoctial Kepler equation divided by its derivative
        // with respect to eo1.
        step = (u - aynl * c + axnl * s - eo1) / (1 - c * axnl - s * aynl);
        // A first guess far off at high eccentricity would overshoot; limit each step.
        if (std::abs(step) >= 0.95) step = step > 0 ? 0.95 : -0.95;
        eo1 += step;
    }
    return eo1;
}

}  // namespace

// A value outside the listed enumerators (the underlying uint8_t can hold any byte) leaves the
// switch and gets the text after it.
std::string_view Sgp4ErrorText(Sgp4Error e) {
    switch (e) {
        case Sgp4Error::None:
            return "no error";
        case Sgp4Error::Eccentricity:
            return "mean eccentricity out of range";
        case Sgp4Error::MeanMotion:
            return "mean motion below zero";
        case Sgp4Error::PerturbedEccentricity:
            return "perturbed eccentricity out of range";
        case Sgp4Error::SemiLatusRectum:
            return "semi-latus rectum below zero";
        case Sgp4Error::Decayed:
            return "the satellite has decayed";
    }
    return "unknown error";
}

Sgp4::Sgp4(const ElementSet& set) : epochDays_(set.epochDays), bstar_(set.bstar) {
    e0_.e = set.eccentricity;
    e0_.incl = set.inclinationDeg * kDegree;
    e0_.node = set.raanDeg * kDegree;
    e0_.argp = set.argPerigeeDeg * kDegree;
    e0_.m = set.meanAnomalyDeg * kDegree;
    // Revolutions per day become radians per minute, the time unit used by every rate below.
    const double noKozai = set.meanMotion * kTwoPi / kMinutesPerDay;

    // Recover the Brouwer mean motion and semi-major axis from the Kozai mean motion.
    const double cosio = std::cos(e0_.incl);
    const double sinio = std::sin(e0_.incl);
    const double cosio2 = cosio * cosio;
    const double omeosq = 1 - e0_.e * e0_.e;
    const double rteosq = std::sqrt(omeosq);
    // ak is the semi-major axis in Earth radii from Kepler's third law, a = (ke/n)^(2/3). del is
    // then refined once through adel before it is used to turn the Kozai mean motion into the
    // Brouwer one.
    const double ak = std::pow(kXke / noKozai, kTwoThirds);
    const double d1 = 0.75 * kJ2 * (3 * cosio2 - 1) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81));
    del = d1 / (adel * adel);
    e0_.n = noKozai / (1 + del);
    const double ao = std::pow(kXke / e0_.n, kTwoThirds);
    const double po = ao * omeosq;
    // Inclination factors used by InitDrag and by Position; for deep space, Position recomputes
    // them from the perturbed inclination.
    con41_ = 3 * cosio2 - 1;
    x1mth2_ = 1 - cosio2;
    x7thm1_ = 7 * cosio2 - 1;
    // ao is in Earth radii, so ao(1 - e) - 1 is the perigee height in radii; e.g. ao = 1.1 and e =
    // 0 give 0.1 * 6378.135, about 638 km.
    const double perigeeKm = (ao * (1 - e0_.e) - 1) * kEarthRadiusKm;

    // Secular rates of the mean anomaly, perigee and node from J2 and J4.
    const double pinvsq = 1 / (po * po);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * kJ2 * pinvsq * e0_.n;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * e0_.n;
    // Secular rates in radians per minute: the mean anomaly's starts from the Brouwer mean motion,
    // and the J2 and J4 terms add to it and give the perigee and node rates.
    mdot_ = e0_.n + 0.5 * temp1 * rteosq * con41_ +
            0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
    argpdot_ = -0.5 * temp1 * (1 - 5 * cosio2) +
               0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
               temp3 * (3 - 36 * cosio2 + 49 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    nodedot_ = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
    xlcof_ = LongPeriodL(sinio, cosio);
    aycof_ = -0.5 * kJ3OverJ2 * sinio;

    // An orbit of 225 minutes or more feels the Sun and Moon; its drag keeps the short form.
    deepSpace_ = kTwoPi / e0_.n >= 225;
    // simple_ makes InitDrag skip the higher-order drag coefficients, which stay zero, and makes
    // SecularWithDrag return before using them.
    simple_ = deepSpace_ || perigeeKm < 220;
    // Must come after con41_, x1mth2_ and simple_ are set, since InitDrag reads them, and before
    // nodecf_, which needs the cc1_ it computes.
    InitDrag(ao, perigeeKm, sinio);
    nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
    // Only deep-space models fill deep_; for the others it stays zero and Propagate never reads
    // it.
    if (deepSpace_) deep_ = InitDeepSpace(e0_, epochDays_, mdot_, nodedot_, argpdot_);
}

void Sgp4::InitDrag(double ao, double perigeeKm, double sinio) {
    // The density model's reference heights: s at 78 km above the Earth, q0 at 120 km, with s
    // lowered for perigees under 156 km.
    double sfour = 78 / kEarthRadiusKm + 1;
    double qzms24 = std::pow((120 - 78) / kEarthRadiusKm, 4);
    // Example: a perigee of 130 km gives s = 52 km, so sfour = 1 + 52 / R and qzms24 = ((120 - 52)
    // / R)^4. Under 98 km, s is fixed at 20 km.
    if (perigeeKm < 156) {
        const double s = perigeeKm < 98 ? 20 : perigeeKm - 78;
        qzms24 = std::pow((120 - s) / kEarthRadiusKm, 4);
        sfour = s / kEarthRadiusKm + 1;
    }
    const double e = e0_.e;
    const double n = e0_.n;
    const double omeosq = 1 - e * e;
    const double tsi = 1 / (ao - sfour);
    eta_ = ao * e * tsi;
    const double etasq = eta_ * eta_;
    const double eeta = e * eta_;
    // The absolute value keeps the power of -3.5 below defined when eta exceeds 1.
    const double psisq = std::abs(1 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * n *
                       (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * con41_ * (8 + 3 * etasq * (8 + etasq)));
    cc1_ = bstar_ * cc2;
    // cc3 and xmcof_ divide by e (and xmcof_ by e times eta), so both are set to zero for
    // eccentricities of 1e-4 or less.
    const double cc3 = e > 1e-4 ? -2 * coef * tsi * kJ3OverJ2 * n * sinio / e : 0;
    cc4_ = 2 * n * coef1 * ao * omeosq *
           (eta_ * (2 + 0.5 * etasq) + e * (0.5 + 2 * etasq) -
            kJ2 * tsi / (ao * psisq) *
                (-3 * con41_ * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * x1mth2_ * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * e0_.argp)));
    cc5_ = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);
    omgcof_ = bstar_ * cc3 * std::cos(e0_.argp);
    xmcof_ = e > 1e-4 ? -kTwoThirds * coef * bstar_ / eeta : 0;
    t2cof_ = 1.5 * cc1_;
    delmo_ = std::pow(1 + eta_ * std::cos(e0_.m), 3);
    sinmao_ = std::sin(e0_.m);
    // From here on only full-drag orbits: d2_, d3_, d4_ and t3cof_ to t5cof_ stay zero for simple
    // ones.
    if (simple_) return;
    const double cc1sq = cc1_ * cc1_;
    d2_ = 4 * ao * tsi * cc1sq;
    const double temp = d2_ * tsi * cc1_ / 3;
    d3_ = (17 * ao + sfour) * temp;
    d4_ = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * cc1_;
    t3cof_ = d2_ + 2 * cc1sq;
    t4cof_ = 0.25 * (3 * d3_ + cc1_ * (12 * d2_ + 10 * cc1sq));
    t5cof_ = 0.2 * (3 * d4_ + 12 * cc1_ * d3_ + 6 * d2_ * d2_ + 15 * cc1sq * (2 * d2_ + cc1sq));
}

// Returns the mean elements at t minutes with the secular rates applied. It writes the drag
// factors: Propagate multiplies the semi-major axis by tempa squared, subtracts tempe from the
// eccentricity and adds templ times the epoch mean motion to the mean anomaly. Drag also adds a
// t-squared term to the node through nodecf_.
OrbitalElements Sgp4::SecularWithDrag(double t, double& tempa, double& tempe, double& templ) const {
    OrbitalElements m{e0_.e, e0_.incl, 0, 0, 0, e0_.n};
    const double xmdf = e0_.m + mdot_ * t;
    const double argpdf = e0_.argp + argpdot_ * t;
    const double t2 = t * t;
    m.node = e0_.node + nodedot_ * t + nodecf_ * t2;
    m.argp = argpdf;
    m.m = xmdf;
    tempa = 1 - cc1_ * t;
    tempe = bstar_ * cc4_ * t;
    templ = t2cof_ * t2;
    if (simple_) return m;
    const double delomg = omgcof_ * t;
    const double delm = xmcof_ * (std::pow(1 + eta_ * std::cos(xmdf), 3) - delmo_);
    // delomg + delm is added to the mean anomaly and taken from the perigee, so their sum, and
    // with it the mean longitude, does not change.
    m.m = xmdf + delomg + delm;
    m.argp = argpdf - (delomg + delm);
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa -= d2_ * t2 + d3_ * t3 + d4_ * t4;
    tempe += bstar_ * cc5_ * (std::sin(m.m) - sinmao_);
    templ += t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
    return m;
}

Sgp4Error Sgp4::Propagate(double minutes, TemeState& out) const {
    const double t = minutes;
    double tempa = 0, tempe = 0, templ = 0;
    OrbitalElements m = SecularWithDrag(t, tempa, tempe, templ);
    // Must come before the mean-motion check: for resonant orbits DeepSecular replaces m.n and m.m
    // with the integrated values.
    if (deepSpace_) DeepSecular(deep_, e0_, argpdot_, t, m);
    if (m.n <= 0) return Sgp4Error::MeanMotion;
    // am in Earth radii, shrunk by drag (tempa = 0.99 scales it by 0.9801); nm is the mean motion
    // that belongs to it.
    const double am = std::pow(kXke / m.n, kTwoThirds) * tempa * tempa;
    const double nm = kXke / std::pow(am, 1.5);
    double em = m.e - tempe;
    // Eccentricities in [-0.001, 1) pass. Anything below 1e-6, small negatives included, is raised
    // to 1e-6, so Position never gets a zero or negative eccentricity.
    if (em >= 1 || em < -0.001) return Sgp4Error::Eccentricity;
    if (em < 1e-6) em = 1e-6;
    const double mm = m.m + e0_.n * templ;
    // Node and perigee are reduced to within one turn, and the mean anomaly is taken from the
    // reduced mean longitude, so many revolutions after epoch the angles stay small.
    OrbitalElements p{em, m.incl, std::fmod(m.node, kTwoPi), std::fmod(m.argp, kTwoPi), 0, nm};
    const double xlm = std::fmod(mm + m.argp + m.node, kTwoPi);
    p.m = std::fmod(xlm - p.argp - p.node, kTwoPi);
    if (deepSpace_) {
        DeepPeriodic(deep_, t, p);
        // Lunar-solar terms can drive the inclination below zero; a positive inclination with the
        // node turned by pi and the perigee by -pi describes the same orbit.
        if (p.incl < 0) {
            p.incl = -p.incl;
            p.node += kPi;
            p.argp -= kPi;
        }
        if (p.e < 0 || p.e > 1) return Sgp4Error::PerturbedEccentricity;
    }
    return Position(p, am, nm, out);
}

Sgp4Error Sgp4::Position(const OrbitalElements& p, double am, double nm, TemeState& out) const {
    const double sinip = std::sin(p.incl);
    const double cosip = std::cos(p.incl);
    // Deep-space inclinations change, and with them the coefficients that depend on them.
    double aycof = aycof_, xlcof = xlcof_, con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
    // The near-Earth coefficients from the constructor are used unless the orbit is deep-space.
    if (deepSpace_) {
        aycof = -0.5 * kJ3OverJ2 * sinip;
        xlcof = LongPeriodL(sinip, cosip);
        const double cosisq = cosip * cosip;
        con41 = 3 * cosisq - 1;
        x1mth2 = 1 - cosisq;
        x7thm1 = 7 * cosisq - 1;
    }
    // Long-period terms, then Kepler's equation in equinoctial elements.
    const double axnl = p.e * std::cos(p.argp);
    // temp is 1/p, the inverse semi-latus rectum, scaling the J3 long-period terms in aynl and xl.
    double temp = 1 / (am * (1 - p.e * p.e));
    const double aynl = p.e * std::sin(p.argp) + temp * aycof;
    const double xl = p.m + p.argp + p.node + temp * xlcof * axnl;
    // Kepler's equation is solved on the longitude measured from the node, reduced to one turn.
    const double eo1 = SolveKepler(std::fmod(xl - p.node, kTwoPi), axnl, aynl);
    const double sineo1 = std::sin(eo1);
    const double coseo1 = std::cos(eo1);
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1 - el2);
    // pl is negative only when the long-period eccentricity vector, el2 = axnl^2 + aynl^2, reaches
    // a length above 1.
    if (pl < 0) return Sgp4Error::SemiLatusRectum;

    // Short-period terms.
    const double rl = am * (1 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1 - el2);
    temp = esine / (1 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1 - 2 * sinu * sinu;
    temp = 1 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;
    // mrt is the radius in Earth radii after the short-period J2 correction; mvt and rvdot below
    // are the radial and transverse velocity terms.
    const double mrt = rl * (1 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su -= 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = p.node + 1.5 * temp2 * cosip * sin2u;
    const double xinc = p.incl + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

    // Orientation vectors: u towards the satellite, v along its motion.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    const double u[3] = {xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
    const double v[3] = {xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
    // mvt and rvdot are in Earth radii per canonical time unit: times kXke gives radii per minute,
    // /60 per second, and times kEarthRadiusKm km per second.
    const double kmPerSecond = kEarthRadiusKm * kXke / 60;
    for (int i = 0; i < 3; ++i) {
        out.positionKm[i] = mrt * u[i] * kEarthRadiusKm;
        out.velocityKmS[i] = (mvt * u[i] + rvdot * v[i]) * kmPerSecond;
    }
    // A corrected radius under one Earth radius is inside the Earth: out is still written, but
    // Decayed is returned.
    return mrt < 1 ? Sgp4Error::Decayed : Sgp4Error::None;
}

}  // namespace velmira

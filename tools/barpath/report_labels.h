// The labels of the report lines barpath reads, each with the one blank that opens its line
// (every label opens with a blank and a capital, "=" or "*"; the scan relies on it).
#pragma once

#include <string_view>

namespace barpath::labels {

constexpr std::string_view kNV = " NV = NO. OF VARBLS. = ";
// A truss's echo opens with its sizes; its monitored directions are listed in the echo and
// their values written after every increment, one line each.
constexpr std::string_view kNN = " NN = NO. OF NODES = ";
constexpr std::string_view kMonEcho = " MONITORED DISPLACEMENTS, NMON = ";
constexpr std::string_view kMonHeading = "    NODE    DIR  VAR. NO.";
constexpr std::string_view kMonitored = " MONITORED DISPLACEMENTS";
constexpr std::string_view kMonNode = " NODE ";
constexpr std::string_view kMonValue = "-DISP. = ";
constexpr std::string_view kBifurcation =
    " PROBABLE BIFURCATION POINT PASSED: NO. OF NEG. PIVS. FROM ";
constexpr std::string_view kShallowEA = " EA = ";
constexpr std::string_view kLargeE = " E = ";
constexpr std::string_view kElementType = " ELEMENT TYPE = ";
constexpr std::string_view kShallowAL = " AL = EL. LENGTH = ";
constexpr std::string_view kShallowAnit = " ANIT = INIT. FORCE = ";
constexpr std::string_view kIres = " IRES = ";
constexpr std::string_view kIarc = " IARC = ";
constexpr std::string_view kIswch = " PARAM FOR ARC-L, ISWCH  = ";
constexpr std::string_view kX1 = " X CO-ORD OF NODE 1 = ";
constexpr std::string_view kX2 = " X CO-ORD OF NODE 2 = ";
constexpr std::string_view kZ1 = " Z CO-ORD OF NODE 1 = ";
constexpr std::string_view kZ2 = " Z CO-ORD OF NODE 2 = ";
constexpr std::string_view kSpring = " LINEAR SPRING OF STIFFNESS ";
constexpr std::string_view kSpringVar = " ADDED AT VAR. NO. ";
constexpr std::string_view kK15 = " LINEAR SPRING BETWEEN VARBLS. 1 AND 5 OF STIFF ";
constexpr std::string_view kQfi = " FIXED LOAD OR DISP. VECTOR,QFI = ";
constexpr std::string_view kIbc = " = 0, FREE:  = 1, REST. TO ZERO: =-1 REST. TO NON-ZERO";
constexpr std::string_view kIncLoad = " INCREMENTAL LOAD FACTOR = ";
constexpr std::string_view kNinc = " NO. OF INCS. (NINC) = ";
constexpr std::string_view kBetok = " CONV. TOL FACTOR, BETOK = ";
constexpr std::string_view kIterty = " ITERATIVE SOLN. TYPE, ITERTY = ";
constexpr std::string_view kIauto = " IAUTO = ";
constexpr std::string_view kItemx = " MAX NO OF ITERATIONS = ";
constexpr std::string_view kPredictor = " STARTING PREDICTOR DISPS ARE";
constexpr std::string_view kInc = " INC = ";
constexpr std::string_view kLdFactor = " LD. FACTOR = ";
constexpr std::string_view kIncrement = " INCREMENT NO. = ";
constexpr std::string_view kCstif = " CURRENT STIFF. FACTOR = ";
constexpr std::string_view kNegPivs = " NO. OF NEG. PIVS. = ";
constexpr std::string_view kNegWarning = " *** WARNING, NO. OF NEG. PIVOTS = ";
constexpr std::string_view kSwitched = " SWITCHED TO ARC-L BECAUSE CSTIF = ";
constexpr std::string_view kSignSwitch = " SWITCHING SIGN OF LOAD INCREMENT";
constexpr std::string_view kTotalLd = " TOTAL LD FACTOR = ";
constexpr std::string_view kIncFactor = " INC FACTOR = ";
constexpr std::string_view kIncLength = " INC LENGTH = ";
constexpr std::string_view kArcAdjust = " TOTAL LOAD FACTOR AFTER ARC-L ADJUST = ";
constexpr std::string_view kPass = " ITERN. NO. = ";
constexpr std::string_view kConvFac = " CONV. FAC. = ";
constexpr std::string_view kIncDisps = " TOTAL DISPS. ARE";
constexpr std::string_view kAnUpdate = " AXIAL FORCE AN = ";
constexpr std::string_view kFinalDisps = " FINAL TOTAL DISPLACEMENTS ARE";
constexpr std::string_view kFinalReacs = " FINAL REACTIONS ARE";
constexpr std::string_view kBarForce = " AXIAL FORCE IN BAR IS ";
constexpr std::string_view kArcFailed = " FAILED TO CONVERGE OR L.S. TROUBLE ****";
constexpr std::string_view kEndOfRun = " AT END OF RUN ";

// Lines after which a program stops in the middle of an increment; quoted when a report ends
// with one of them.
constexpr std::string_view kStopLines[] = {" FAILED TO CONVERGE ****", kArcFailed,
                                           "STOP BECAUSE NO OF NEG PIVS. GT. 1"};

}  // namespace barpath::labels

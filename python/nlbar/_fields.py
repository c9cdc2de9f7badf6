"""The fields of a truss run (Result.fields): numpy arrays over the run's own memory."""


class Fields:
    """Every node's displacements and every bar's force at each state of a bartruss run: the
    start (increment 0, or the state RESIN held) and every converged increment, the states the
    command's --fields file holds.

    increments     (states,) int64: the increment number of each state
    load_factors   (states,) float64: the total load factor
    displacements  (states, NN, NDIM) float64: per node x and z in the plane, x, y and z in space
    forces         (states, NB) float64: the axial force of each bar
    NN, NB, NDIM   the structure's sizes

    The arrays are read-only views of the values the run kept, not copies.
    """

    __slots__ = ("NN", "NB", "NDIM", "increments", "load_factors", "displacements", "forces")

    def __init__(self, d):
        import numpy
        self.NN, self.NB, self.NDIM = d["NN"], d["NB"], d["NDIM"]
        for name in ("increments", "load_factors", "displacements", "forces"):
            setattr(self, name, numpy.asarray(d[name]))

    def __len__(self):
        return len(self.increments)

    def __repr__(self):
        return "<nlbar.Fields: %d states of %d nodes and %d bars>" % (len(self), self.NN,
                                                                       self.NB)

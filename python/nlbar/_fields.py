"""The fields of a truss run (Result.fields): numpy arrays over the run's own memory."""


class Fields:
    """Every node's displacements, every bar's force and the reactions at each state of a
    bartruss run: the start (increment 0, or the state RESIN held) and every converged
    increment, the states the command's --fields file holds.

    increments     (states,) int64: the increment number of each state
    load_factors   (states,) float64: the total load factor
    displacements  (states, NN, NDIM) float64: per node x and z in the plane, x, y and z in space
    forces         (states, NB) float64: the axial force of each bar
    reaction_at    (R, 2) int64: the node and direction (1 x, 2 y, 3 z, as the input's DIR) of
                   each of the R directions held by a support (restrained or prescribed) or a
                   spring, node by node, then x, y, z: the file's reac rows and cells in order
    reactions      (states, R) float64: the reaction in each of them; NaN at a state whose
                   reactions are not known (the start of a run from RESIN, or of a structure
                   prestressed by ANIT)
    NN, NB, NDIM   the structure's sizes

    The arrays are read-only views of the values the run kept, not copies.
    """

    _ARRAYS = ("increments", "load_factors", "displacements", "forces", "reaction_at",
               "reactions")
    __slots__ = ("NN", "NB", "NDIM") + _ARRAYS

    def __init__(self, d):
        import numpy
        self.NN, self.NB, self.NDIM = d["NN"], d["NB"], d["NDIM"]
        for name in self._ARRAYS:
            setattr(self, name, numpy.asarray(d[name]))

    def __len__(self):
        return len(self.increments)

    def __repr__(self):
        return "<nlbar.Fields: %d states of %d nodes and %d bars>" % (len(self), self.NN,
                                                                       self.NB)

# Read with `.` by tests/slurm/run.sh: a one-node Slurm cluster on 127.0.0.1 made from scratch
# in a temporary folder (munged, slurmctld, slurmd), and its stop. Every daemon runs in the
# foreground as a child of the caller, so each is stopped by its own PID; jobs still in the
# cluster are cancelled first, as killing slurmd leaves a running job's step behind.
#
#   cluster_start DIR    writes DIR/slurm.conf, starts the daemons, exports SLURM_CONF
#   cluster_stop         cancels the jobs, stops the daemons (also when they never started)

cluster_pids=()

# Two TCP ports on 127.0.0.1 that nothing listens on now, in $ports (no subshell: a subshell
# would draw the same $RANDOM as its sibling).
free_ports() {
  local port
  ports=()
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 30000))
    if ! ss -Htln "sport = :$port" | grep -q . && [[ " ${ports[*]} " != *" $port "* ]]; then
      ports+=("$port")
      [ ${#ports[@]} -lt 2 ] || return 0
    fi
  done
  echo "slurm: no free TCP ports found" >&2
  return 1
}

cluster_config() {
  local dir=$1 ctld_port=$2 slurmd_port=$3
  cat <<CONF
ClusterName=nlbarci
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge.socket
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
SlurmdParameters=config_overrides
ReturnToService=2
MinJobAge=600
MailProg=/bin/true
KillWait=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=1000 State=UNKNOWN
PartitionName=ci Nodes=localhost Default=YES MaxTime=INFINITE State=UP OverSubscribe=FORCE:8
CONF
}

# Waits up to $1 s for the command after it to succeed; gives up at once when a daemon has
# ended, so that a daemon that cannot start fails the run without a wait.
wait_for() {
  local limit=$1 pid
  shift
  for _ in $(seq $((limit * 10))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    for pid in "${cluster_pids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done
    sleep 0.1
  done
  return 1
}

node_idle() { sinfo -h -n localhost -o %t | grep -qx idle; }

cluster_start() {
  local dir=$1
  # munged wants its socket's folder open to all and its key in a folder of its own user.
  mkdir -p "$dir/state" "$dir/spool" "$dir/munge"
  chmod 755 "$dir"
  chmod 700 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge/key" bs=1024 count=1 status=none
  chmod 400 "$dir/munge/key"
  munged -F --key-file="$dir/munge/key" --socket="$dir/munge.socket" --pid-file="$dir/munge/pid" \
    --log-file="$dir/munge/log" --seed-file="$dir/munge/seed" 2>"$dir/munge/out" &
  cluster_pids+=($!)
  wait_for 10 test -S "$dir/munge.socket" || {
    echo "slurm: munged did not start ($(tail -n 1 "$dir/munge/out" 2>/dev/null))" >&2
    return 1
  }
  free_ports || return 1
  cluster_config "$dir" "${ports[0]}" "${ports[1]}" >"$dir/slurm.conf"
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" >"$dir/slurmctld.out" 2>&1 &
  cluster_pids+=($!)
  slurmd -D -N localhost -f "$SLURM_CONF" >"$dir/slurmd.out" 2>&1 &
  cluster_pids+=($!)
  wait_for 30 node_idle || {
    echo "slurm: the node did not become idle; slurmctld: $(tail -n 2 "$dir/slurmctld.log" 2>/dev/null)" \
      "slurmd: $(tail -n 2 "$dir/slurmd.log" 2>/dev/null)" >&2
    return 1
  }
}

no_jobs_left() { [ -z "$(squeue -h -o %i 2>/dev/null)" ]; }

cluster_stop() {
  if [ -n "${SLURM_CONF:-}" ] && [ ${#cluster_pids[@]} -ge 2 ]; then
    scancel --quiet --full --user=root 2>/dev/null || true
    wait_for 10 no_jobs_left || echo "slurm: jobs still in the cluster at its stop" >&2
  fi
  local pid
  # slurmd first, munged last: the others talk to it until they end.
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    pid=${cluster_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}

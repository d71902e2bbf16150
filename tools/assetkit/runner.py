"""Builds the tree incrementally: a job runs only when its digest or its outputs changed since the
stamp file recorded them, jobs run in parallel, outputs move into the tree when complete, and outputs
whose source is gone are removed."""
import json
import os
import shutil
import time
from concurrent.futures import ProcessPoolExecutor, as_completed
from dataclasses import dataclass, field

from .execute import execute
from .jobs import digest, discover
from .programs import require

STAMP_VERSION = 1


@dataclass
class Result:
    ran: list = field(default_factory=list)        # keys of the jobs that ran
    reused: int = 0                                # jobs whose outputs were up to date
    removed: list = field(default_factory=list)    # tree paths removed as stale
    errors: list = field(default_factory=list)
    seconds: float = 0.0


def file_mark(path):
    st = os.stat(path)
    return [st.st_size, st.st_mtime_ns]


def load_stamp(path):
    try:
        with open(path, encoding="utf-8") as f:
            stamp = json.load(f)
        if stamp.get("version") == STAMP_VERSION:
            return stamp
    except (OSError, ValueError):
        pass
    return {"version": STAMP_VERSION, "jobs": {}, "checked": {}}


def save_stamp(path, stamp):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(stamp, f, indent=1, sort_keys=True)
    os.replace(tmp, path)


def intact(out_dir, outputs):
    """True when every recorded output is still in the tree as it was written."""
    for rel, mark in outputs.items():
        path = os.path.join(out_dir, rel)
        if not os.path.isfile(path) or file_mark(path) != mark:
            return False
    return True


def build(src_dir, out_dir, stamp_path, workers=None, log=print, tools_dir=None):
    """Brings out_dir up to date with src_dir; returns a Result."""
    began = time.monotonic()
    stamp = load_stamp(stamp_path)
    jobs = discover(src_dir, tools_dir) if tools_dir else discover(src_dir)
    result, records, todo, claims = Result(), {}, [], {}
    for job in jobs:
        job_digest = digest(job)
        old = stamp["jobs"].get(job.key)
        if old and old["digest"] == job_digest and intact(out_dir, old["outputs"]):
            records[job.key] = old
            result.reused += 1
            for rel in old["outputs"]:
                claims[rel] = job.key
        else:
            todo.append((job, job_digest))
    for job, _ in todo:
        for rel in job.outputs:
            claims.setdefault(rel, job.key)
    require([tool for job, _ in todo for tool in job.tools])

    work = stamp_path + ".work"
    shutil.rmtree(work, ignore_errors=True)
    if todo:
        with ProcessPoolExecutor(max_workers=workers or os.cpu_count()) as pool:
            running = {pool.submit(execute, job, os.path.abspath(src_dir),
                                   os.path.join(work, str(i))): (i, job, d)
                       for i, (job, d) in enumerate(todo)}
            for future in as_completed(running):
                i, job, job_digest = running[future]
                made, error = future.result()
                error = error or clash(job, made, claims)
                if error:
                    result.errors.append(error)
                    keep_for_retry(records, stamp["jobs"].get(job.key), job.key)
                    continue
                records[job.key] = {"digest": job_digest,
                                    "outputs": install(os.path.join(work, str(i)), out_dir, made)}
                result.ran.append(job.key)
                log("assets: made %s from %s" % (", ".join(made) or "nothing", job.key))
    shutil.rmtree(work, ignore_errors=True)

    result.removed = remove_stale(out_dir, stamp["jobs"], records)
    stamp["jobs"] = records
    save_stamp(stamp_path, stamp)
    result.seconds = time.monotonic() - began
    return result


def keep_for_retry(records, old, key):
    """A failed job's earlier outputs stay in the tree, recorded so that it runs again."""
    if old:
        records[key] = {"digest": "", "outputs": old["outputs"]}


def clash(job, made, claims):
    """A message when job made a file that another job makes too."""
    taken = ["%s (also made by %s)" % (rel, claims[rel]) for rel in made
             if claims.setdefault(rel, job.key) != job.key]
    return "%s: makes %s" % (job.key, ", ".join(taken)) if taken else ""


def install(staging, out_dir, made):
    outputs = {}
    for rel in made:
        target = os.path.join(out_dir, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.replace(os.path.join(staging, rel), target)
        outputs[rel] = file_mark(target)
    return outputs


def remove_stale(out_dir, old_jobs, records):
    """Deletes tree files that a job made before and no job makes now."""
    current = {rel for record in records.values() for rel in record["outputs"]}
    stale = sorted({rel for record in old_jobs.values() for rel in record["outputs"]} - current)
    for rel in stale:
        try:
            os.remove(os.path.join(out_dir, rel))
        except FileNotFoundError:
            pass
    return stale
